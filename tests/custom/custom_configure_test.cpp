// The Custom Properties dialog end to end: CustomConfigure exported by the built driver, run
// on a definition loaded from the DRC file, with scripted input.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <climits>
#include <cstdlib>
#include <limits>
#include <utility>
#include <stdexcept>

#include "custom/color_table.h"
#include "definition_fixtures.h"
#include "dialog_fixture.h"
#include "kavel/object.h"
#include "kavel/spmem_pool.h"
#include "kcreg/kcreg.h"
#include "win32/input.h"

using namespace dialog_test;
namespace fs = std::filesystem;

namespace {

// Configuration texts for configure(). The tests pair resolution 0 with 360 dpi and resolution 1
// with 720 dpi. The Monochrome colour memory is what lets a flagged paper show the mono gamma list
// instead of the gamma list.
constexpr const char* kPalette360 = R"({"res_color_mem": "Palette_Color", "resolution": 0})";
constexpr const char* kPalette720 = R"({"res_color_mem": "Palette_Color", "resolution": 1})";
constexpr const char* kMono360 = R"({"res_color_mem": "Monochrome", "resolution": 0})";

// The ten per-paper items of one resolution, in the order of a store_test::Values: gamma,
// bidirectional printing, density, drying time, feed, suction, roll tension, thickness, platen gap
// and mono gamma. Items and SetItems pair names and values by position, so this order must match
// the slots that CanonicalText and DefaultsOf fill.
const WCHAR* const kNames360[] = {
    u"GammaMode_360",   u"BothSideProcess_360", u"InkDensity_360", u"PathDelayTime_360", u"FeedOffset_360",
    u"VacuumIndex_360", u"RollTensionMode_360", u"PaperThick_360", u"PlatenGapMode_360", u"MonoGammaMode_360"};
// The same ten items at 720 dpi, in the same order. One Values array can therefore be compared
// against either resolution.
const WCHAR* const kNames720[] = {
    u"GammaMode_720",   u"BothSideProcess_720", u"InkDensity_720", u"PathDelayTime_720", u"FeedOffset_720",
    u"VacuumIndex_720", u"RollTensionMode_720", u"PaperThick_720", u"PlatenGapMode_720", u"MonoGammaMode_720"};

// Gives the values a paper should hold at a resolution, found the way the driver's own tables are
// read. The paper number gives its position, Photo Black flag and colour output. These and the
// dpi, passed as a float, give a record index, and that record of PaperDefaultsTable gives the ten
// values.
store_test::Values DefaultsOf(int dpi, int paper)
{
    const PaperIdentity p = GetPaperOfNumber(paper);
    // The record index indexes the defaults table directly. Every paper number the tests pass, 1
    // up to the last paper of CanonicalText, must therefore map to a record inside the table.
    const int record = GetPaperRecordIndex(p.position, static_cast<float>(dpi), p.photo_black, p.color_output);
    return store_test::ValuesOf(PaperDefaultsTable[static_cast<std::size_t>(record)]);
}

}  // namespace

// Fixture for driving the exported CustomConfigure with scripted steps. It adds helpers that read
// or write all ten per-paper items of one resolution at once.
class CustomConfigure : public CustomConfigureTest {
protected:
    // Reads each named item through Long() into the value slot at the same position. The array
    // reference fixes the name count at ten at compile time.
    store_test::Values Items(const WCHAR* const (&names)[10])
    {
        store_test::Values v{};
        for (std::size_t i = 0; i < v.size(); ++i) {
            v[i] = Long(names[i]);
        }
        return v;
    }

    // Writes each value to the item named at the same position, the counterpart of Items.
    void SetItems(const WCHAR* const (&names)[10], const store_test::Values& v)
    {
        for (std::size_t i = 0; i < v.size(); ++i) {
            set_long(names[i], v[i]);
        }
    }
};

// Checks the three ways of ending the dialog. Only OK answers true. After each run the definition
// is still usable and its pool count is unchanged.
TEST_F(CustomConfigure, AnswersTrueOnlyForOk)
{
    struct Case {
        const char* name;
        Step end;
        bool answer;
    };
    const Case cases[] = {{"OK", Ok(), true}, {"Cancel", Cancel(), false}, {"close box", CloseBox(), false}};
    // dynamic_cast to void* gives the address of the most-derived object. The pool's count is read
    // by that address, whichever base pointer the definition was registered through.
    const void* key = dynamic_cast<const void*>(definition_.get());
    const int references = SPMP()->reference_count(key);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The run holds nothing but the ending step, so the answer depends only on how the dialog
        // was closed.
        EXPECT_EQ(Run({c.end}), c.answer);
        // The definition is the host's: alive and counted as before, whatever the answer.
        EXPECT_EQ(SPMP()->reference_count(key), references);
        EXPECT_TRUE(definition_->Custom_Config_UI_Available());
    }
}

TEST_F(CustomConfigure, TheHostsWindowStaysUsable)
{
    // A bare popup window stands in for the host's frame. It is handed to the dialog as its
    // parent.
    HWND host = CreateWindowExW(0, u"Static", u"host", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr);
    ASSERT_NE(host, nullptr);
    EXPECT_TRUE(Run({Ok()}, host));
    EXPECT_TRUE(IsWindow(host));
    // A modal dialog disables its owner while it runs. The owner must be enabled again once the
    // dialog ends, or the host's window would stay dead to input.
    EXPECT_TRUE(IsWindowEnabled(host));
    // Sends the window a message after the first dialog, then runs a Cancel over it. This shows
    // the window still takes messages and can parent a second dialog.
    SetWindowTextW(host, u"still here");
    EXPECT_FALSE(Run({Cancel()}, host));
    EXPECT_TRUE(IsWindow(host));
    DestroyWindow(host);
}

// An exception thrown from inside the dialog's input handling must leave the same state as an
// ordinary end: the definition's count restored, the host window alive, and the next dialog
// working.
TEST_F(CustomConfigure, AnExceptionOutOfTheDialogUndoesEverything)
{
    HWND host = CreateWindowExW(0, u"Static", u"host", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr);
    ASSERT_NE(host, nullptr);
    const void* key = dynamic_cast<const void*>(definition_.get());
    const int references = SPMP()->reference_count(key);
    // Queues a step that throws when the dialog processes it. The step takes the dialog's HWND
    // like every scripted step.
    kvwin::headless_backend().push_input([](HWND) { throw std::runtime_error("out of the dialog"); });
    // Called directly rather than through Run, so the runtime_error reaches the test unchanged
    // through the driver's export.
    EXPECT_THROW(definition_->CustomConfigure(host), std::runtime_error);
    // The definition is alive and counted as before, the host's window is still there, and
    // the next dialog runs as usual.
    EXPECT_EQ(SPMP()->reference_count(key), references);
    EXPECT_TRUE(IsWindow(host));
    EXPECT_TRUE(Run({Ok()}, host));
    EXPECT_EQ(SPMP()->reference_count(key), references);
    DestroyWindow(host);
}

TEST_F(CustomConfigure, ADefinitionTheHostHoldsWithoutAReferenceOutlivesTheCall)
{
    // The host may hold its definition as a plain pointer, without a count in the pool: the
    // references the call makes must not be the last ones to go, or the definition is deleted
    // under the host.
    KT_Smart_Pointer<KT_Plotter_Definition> counted = device_test::loaded_definition(handler_);
    // The raw pointer is taken before release(). After release the smart pointer no longer owns
    // the object and the pool holds no count for it, just as when the host keeps a plain pointer.
    KT_Plotter_Definition* const plain = counted.get();
    counted.release();
    const void* key = dynamic_cast<const void*>(plain);
    ASSERT_EQ(SPMP()->reference_count(key), 0);
    // The first dialog of the process allocates buffers that stay for the process. Running one
    // here first keeps those allocations out of the baseline taken next.
    Run({Ok()});  // what the first dialog of the process keeps (the store's buffers) is made
    const long live = KT_Host_Allocator::live_allocations();
    // One OK and one Cancel. Each must leave the pool count at zero and the host allocator's live
    // count where it was.
    for (const auto& [end, answer] : {std::pair{Ok(), true}, std::pair{Cancel(), false}}) {
        // CustomConfigure is called without Run, so the ending step is queued by hand before the
        // call.
        kvwin::headless_backend().push_input(end);
        // A null parent is accepted: the dialog still runs and answers by its ending.
        EXPECT_EQ(plain->CustomConfigure(nullptr), answer);
        EXPECT_EQ(SPMP()->reference_count(key), 0);
        EXPECT_EQ(KT_Host_Allocator::live_allocations(), live);  // nothing of it was freed
        EXPECT_TRUE(plain->Custom_Config_UI_Available());
    }
    // release() left the test as the only owner, so it deletes the definition itself.
    delete plain;
}

// Pressing F1 in the dialog must not request help, while the Help button requests exactly one help
// file and topic.
TEST_F(CustomConfigure, HelpOpensItsTopicAndF1Nothing)
{
    // Help requests are recorded process-wide. Clearing them first keeps earlier tests' requests
    // out of the count.
    kcreg::clear_help_requests();
    // Run answers false because the script ends with Cancel.
    ASSERT_FALSE(Run({[](HWND dialog) {
                          std::string error;
                          // parse_input_line turns a scripted key text into an input event. On
                          // failure it fills `error`, which the assertion prints.
                          const auto f1 = kvwin::parse_input_line("key F1", error);
                          ASSERT_TRUE(f1) << error;
                          kvwin::apply_input(dialog, *f1);
                          // Checked inside the step, right after F1 and before the Help click. An
                          // F1 request would show up here.
                          EXPECT_TRUE(kcreg::help_requests().empty());
                      },
                      Click(kHelp), Cancel()}));
    const auto requests = kcreg::help_requests();
    // Exactly one request: the Help button's.
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].help_file, u"drv_zanto_mr36x58x_en.chm");
    EXPECT_EQ(requests[0].topic, u"html/menu02");
}

// OK stores two different sources. The resolution in use gets the dialog's values. The other
// resolution gets the current paper's values from the working file's slot, not the values its
// items held.
TEST_F(CustomConfigure, OkWritesTheResolutionInUseFromTheDialogAndTheOtherFromTheSameSlot)
{
    struct Case {
        const char* config;
        int dpi;
    };
    for (const Case c : {Case{kPalette360, 360}, Case{kPalette720, 720}}) {
        SCOPED_TRACE(c.dpi);
        // Items and the working file carry over between cases, so each case starts from a reset
        // store.
        reset();
        configure(c.config);
        const auto& in_use = c.dpi == 360 ? kNames360 : kNames720;
        const auto& other = c.dpi == 360 ? kNames720 : kNames360;
        // Values for the resolution in use. The dialog shows them and OK must write them back
        // unchanged.
        const store_test::Values mine = {0, 1, 10, 20, -30, 2, 3, 7, 4, 1};
        SetItems(in_use, mine);
        SetItems(other, {1, 0, -9, 9, 9, 9, 9, 9, 9, 9});  // replaced from the working file
        // Written back as read.
        set_long(u"Device_ID", 3);
        set_long(u"Color10Mode", 2);
        // Every paper of the working file holds ten values of its own, so a value taken from
        // another tag, paper or resolution shows.
        WriteFile(WorkingFile(), store_test::DistinctText());

        ASSERT_TRUE(Run({Ok()}));

        // The in-use items come back exactly as set, so OK wrote what the dialog displayed.
        EXPECT_EQ(Items(in_use), mine);
        const int other_dpi = c.dpi == 360 ? 720 : 360;
        // Paper 1: Matte Black, colour, position 0.
        EXPECT_EQ(Items(other), store_test::DistinctValues(other_dpi, 1));
        // Device_ID and Color10Mode are not dialog settings. OK must write them back with the
        // values they were read with.
        EXPECT_EQ(Long(u"Device_ID"), 3);
        EXPECT_EQ(Long(u"Color10Mode"), 2);
        // The working file is rewritten from the slots, with the current paper at the resolution
        // in use from the dialog.
        const std::string expected = store_test::CanonicalText([&](int dpi, int paper) {
            return store_test::ValueLine(dpi == c.dpi && paper == 1 ? mine : store_test::DistinctValues(dpi, paper));
        });
        EXPECT_EQ(ReadFile(WorkingFile()), expected);
        // Removing the file lets the next case's dialog start from the default file that opening
        // the dialog writes.
        fs::remove(WorkingFile());
    }
}

// Cancel after changing bidirectional printing and the paper selection stores nothing: no item and
// no working-file change.
TEST_F(CustomConfigure, CancelWritesNothing)
{
    configure(kPalette360);
    set_long(u"InkDensity_360", 10);
    // Selects the fourth entry of the paper list, a different paper from the stored position 0.
    ASSERT_TRUE(Run({Click(kBidirectional), Select(kPaperList, 3), Cancel()}) == false);
    EXPECT_EQ(Long(u"InkDensity_360"), 10);
    // The paper item stays 0, so the selection made before Cancel was not stored.
    EXPECT_EQ(Long(u"PaperKindMode_mk_color"), 0);
    EXPECT_EQ(Long(u"BothSideProcess_360"), 1);
    // The 720 dpi density was never set and stays 0. Cancel copies nothing from the working file
    // either.
    EXPECT_EQ(Long(u"InkDensity_720"), 0);
    // The working file is the default one the opening wrote.
    EXPECT_EQ(ReadFile(WorkingFile()), store_test::DefaultText());
}

// Two ways an item can be unusable: the item is missing, or the item exists but its capability is
// gone. In both the dialog works from defaults, and OK still writes the current paper's slot and
// the working file.
TEST_F(CustomConfigure, ItemsWithoutCapabilityOrItemTakeTheDefaults)
{
    struct Case {
        const char* name;
        std::function<void()> prepare;
        std::vector<std::pair<const WCHAR*, LONG>> written;  // items OK writes with their default
        std::vector<const WCHAR*> absent;                    // items that stay missing
        store_test::Values paper;                            // paper 1 at 360 dpi in the working file
    };
    const Case cases[] = {
        {"no items at all",
         [this] { remove_all_items(); },
         {},
         {u"InkDensity_360", u"PaperThick_360"},
         // What the dialog showed: the defaults of missing items (thickness 1).
         {0, 0, 0, 0, 0, 0, 0, 1, 0, 0}},
        {"items without their capabilities",
         [this] {
             // Whatever these items hold, the dialog reads their defaults.
             set_long(u"PaperThick_360", 7);
             // These values are read only if the capability exists. Once it is removed the dialog
             // must show 0 density and thickness 1, not -20 and 7.
             set_long(u"InkDensity_360", -20);
             set_long(u"Device_ID", 3);
             // Device_ID loses its capability too. OK then writes its default 0 rather than the 3
             // stored here.
             for (const WCHAR* name : {u"PaperThick_360", u"InkDensity_360", u"Device_ID"}) {
                 RemoveCapability(name);
             }
         },
         {{u"PaperThick_360", 1}, {u"InkDensity_360", 0}, {u"Device_ID", 0}},
         {},
         // The other settings as the items hold them.
         {1, 1, 0, 0, 0, 0, 0, 1, 0, 3}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        reset();
        configure(kPalette360);
        c.prepare();
        // Opens Paper Config and checks the fields show the defaults, cancels it, then confirms
        // the main dialog with OK.
        ASSERT_TRUE(Run({Click(kPaperConfig), Look([&](HWND d) {
                             EXPECT_EQ(Text(d, kThicknessEdit), u"1");
                             EXPECT_EQ(Text(d, kDensityEdit), u"0");
                         }),
                         Cancel(), Ok()}));
        // Items OK must write, each with its default value.
        for (const auto& [name, value] : c.written) {
            EXPECT_EQ(Long(name), value);
        }
        // Items absent before the dialog must still be absent. OK does not create items.
        for (const WCHAR* name : c.absent) {
            EXPECT_FALSE(Has(name));
        }
        // The slot and the working file are written all the same.
        const std::string expected = store_test::CanonicalText([&](int dpi, int paper) {
            // Only paper 1 at 360 dpi differs from the defaults, holding what the dialog showed
            // for the case.
            return store_test::ValueLine(dpi == 360 && paper == 1 ? c.paper : DefaultsOf(dpi, paper));
        });
        EXPECT_EQ(ReadFile(WorkingFile()), expected);
        fs::remove(WorkingFile());
    }
}

// How opening the dialog turns the items into its controls: the quality label by resolution, the
// paper list by cartridge, the selection by the paper item, the quality list's state, and the
// gamma or mono gamma list with its selection.
TEST_F(CustomConfigure, InitialisationShowsTheConfiguration)
{
    struct Case {
        const char* name;
        const char* config;
        std::function<void()> items;
        std::u16string label;
        std::vector<std::u16string> papers;
        int paper;
        bool quality_enabled;
        std::vector<std::u16string> gammas;
        int gamma;
        bool photo_checked;
        bool matte_checked;
    };
    // Papers listed while Matte Black is the cartridge.
    const std::vector<std::u16string> list_a = {u"Media Type 1", u"Media Type 2", u"Media Type 3",
                                                u"Media Type 4", u"Media Type 5", u"Media Type 6"};
    // Papers listed while Photo Black is the cartridge. Entry 2 here is Media Type 7, which the
    // cartridge test below relies on.
    const std::vector<std::u16string> list_c = {u"Media Type 4", u"Media Type 5", u"Media Type 7",
                                                u"Media Type 8", u"Media Type 9", u"Media Type 10"};
    // The gamma list has two entries. The mono gamma list, shown for flagged monochrome papers,
    // has five.
    const std::vector<std::u16string> gamma = {u"1.8", u"2.2"};
    const std::vector<std::u16string> mono = {u"1.6", u"1.8", u"2.0", u"2.2", u"2.4"};
    const Case cases[] = {
        {"360 dpi", kPalette360, [] {}, u"Quality Selection: Fast", list_a, 0, true, gamma, 1, false, true},
        {"720 dpi", kPalette720, [] {}, u"Quality Selection: High", list_a, 0, true, gamma, 1, false, true},
        {"Photo Black, paper 2", kPalette360,
         [this] {
             // CartrigeOpt 1 selects Photo Black. The paper position then comes from the _pk_ item
             // and the list becomes list C. GammaMode 0 selects the first gamma entry.
             set_long(u"CartrigeOpt", 1);
             set_long(u"PaperKindMode_pk_color", 2);
             set_long(u"GammaMode_360", 0);
         },
         u"Quality Selection: Fast", list_c, 2, true, gamma, 0, true, false},
        {"Matte Black paper 1 has no quality", kPalette360, [this] { set_long(u"PaperKindMode_mk_color", 1); },
         u"Quality Selection: Fast", list_a, 1, false, gamma, 1, false, true},
        {"monochrome flagged paper", kMono360,
         [this] {
             // Position 3 under Monochrome is a flagged paper. The gamma list switches to the five
             // mono gammas and selects MonoGammaMode, 4 here, while the quality list is disabled.
             set_long(u"PaperKindMode_mk_mono", 3);
             set_long(u"MonoGammaMode_360", 4);
         },
         u"Quality Selection: Fast", list_a, 3, false, mono, 4, false, true},
        {"monochrome position outside list B takes the gamma list", kMono360,
         [this] { set_long(u"PaperKindMode_mk_mono", 9); }, u"Quality Selection: Fast", list_a, -1, false, gamma, 1,
         false, true},
        {"Color10Mode 0 checks no cartridge", kPalette360, [this] { set_long(u"Color10Mode", 0); },
         u"Quality Selection: Fast", list_a, 0, true, gamma, 1, false, false},
        {"CartrigeOpt 2 with Color10Mode 1 is Photo Black", kPalette360,
         [this] {
             // CartrigeOpt 2 lies outside the two cartridges. With Color10Mode 1 it is shown as
             // Photo Black, so list C is used and the Photo Black box is checked.
             set_long(u"Color10Mode", 1);
             set_long(u"CartrigeOpt", 2);
         },
         u"Quality Selection: Fast", list_c, 0, true, gamma, 1, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        reset();
        configure(c.config);
        c.items();
        // The dialog only shows its state and is cancelled, so Run answers false.
        ASSERT_FALSE(Run({Look([&](HWND d) {
                              EXPECT_EQ(Text(d, kQualityLabel), c.label);
                              EXPECT_EQ(Entries(d, kPaperList), c.papers);
                              EXPECT_EQ(Selection(d, kPaperList), c.paper);
                              EXPECT_EQ(Enabled(d, kQualityList), c.quality_enabled);
                              // A disabled quality list holds no entries at all. An enabled one
                              // holds two.
                              EXPECT_EQ(Entries(d, kQualityList).size(), c.quality_enabled ? 2u : 0u);
                              EXPECT_EQ(Entries(d, kGammaList), c.gammas);
                              EXPECT_EQ(Selection(d, kGammaList), c.gamma);
                              EXPECT_EQ(Checked(d, kPhotoBlack), c.photo_checked);
                              EXPECT_EQ(Checked(d, kMatteBlack), c.matte_checked);
                          }),
                          Cancel()}));
    }
}

// Each colour-substitution switch enables or disables the controls that depend on it, both when
// read from the items and when clicked. OK writes every switch back as 0 or 1.
TEST_F(CustomConfigure, SubstitutionControlsFollowTheirSwitches)
{
    struct Case {
        const char* name;
        bool change;
        bool black;
        bool row2;
        std::vector<Step> clicks;
        std::vector<int> enabled;
        std::vector<int> disabled;
        std::array<LONG, 5> written;  // RASTER_ChangeColor, _Draw2Black, _ConvertColor1 to 3 after OK
    };
    const Case cases[] = {
        {"conversion off",
         false,
         false,
         true,
         {},
         {kApplyColorConversion},
         {kAllToBlack, kApplyRow1, kApplyRow2, kApplyRow3, kOriginal1, kOriginal2, kOriginal3, kConverted1, kConverted2,
          kConverted3},
         {0, 0, 1, 1, 1}},
        {"row 2 off",
         true,
         false,
         false,
         {},
         {kAllToBlack, kApplyRow1, kApplyRow2, kApplyRow3, kOriginal1, kConverted1},
         {kOriginal2, kConverted2},
         {1, 0, 1, 0, 1}},
        {"conversion on while all to black",
         false,
         true,
         true,
         {Click(kApplyColorConversion)},
         {kAllToBlack},
         {kApplyRow1, kApplyRow2, kApplyRow3, kOriginal1, kOriginal2, kConverted3},
         {1, 1, 1, 1, 1}},
        {"all to black off again",
         true,
         true,
         false,
         {Click(kAllToBlack)},
         {kApplyRow1, kApplyRow2, kOriginal1},
         {kOriginal2, kConverted2},
         {1, 0, 1, 0, 1}},
        {"row 2 on by its box",
         true,
         false,
         false,
         {Click(kApplyRow2)},
         {kOriginal2, kConverted2},
         {},
         {1, 0, 1, 1, 1}},
    };
    // The order matches `written`: the conversion switch, the all-to-black switch, then the three
    // row switches.
    const WCHAR* const flags[] = {u"RASTER_ChangeColor", u"RASTER_Draw2Black", u"RASTER_ConvertColor1",
                                  u"RASTER_ConvertColor2", u"RASTER_ConvertColor3"};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        reset();
        // Only the low byte of a boolean counts: an "off" switch is stored as 0x100.
        const auto store = [this](const WCHAR* name, bool on) { set_long(name, on ? 1 : 0x100); };
        store(u"RASTER_ChangeColor", c.change);
        store(u"RASTER_Draw2Black", c.black);
        store(u"RASTER_ConvertColor1", true);
        store(u"RASTER_ConvertColor2", c.row2);
        store(u"RASTER_ConvertColor3", true);
        // The clicks run first and the Look checks the states they leave. OK then makes the flags
        // visible as items.
        std::vector<Step> steps = c.clicks;
        steps.push_back(Look([&](HWND d) {
            for (int id : c.enabled) {
                EXPECT_TRUE(Enabled(d, id)) << id;
            }
            for (int id : c.disabled) {
                EXPECT_FALSE(Enabled(d, id)) << id;
            }
        }));
        steps.push_back(Ok());
        ASSERT_TRUE(Run(steps));
        // Each switch is written from its own flag, as 0 or 1.
        for (std::size_t i = 0; i < c.written.size(); ++i) {
            EXPECT_EQ(Long(flags[i]), c.written[i]) << i;
        }
    }
}

// The colour rows display stored colours and write them back. White and black are stored
// exchanged. An unnamed index colour shows as Other Colors in the converted lists, which have a
// ninth entry. The original lists have only eight entries and fall back to White.
TEST_F(CustomConfigure, ColourRowsShowAndStoreTheirColours)
{
    set_bool(u"RASTER_ChangeColor", true);
    for (const WCHAR* row : {u"RASTER_ConvertColor1", u"RASTER_ConvertColor2", u"RASTER_ConvertColor3"}) {
        set_bool(row, true);
    }
    // White and black are stored exchanged; 0x545454 is an index colour without a name.
    set_long(u"RASTER_RGB_Compare1_IndexColor", 0xFFFFFF);
    set_long(u"RASTER_RGB_Compare2_IndexColor", 0x545454);
    set_long(u"RASTER_RGB_Swap1_IndexColor", 0x000000);
    set_long(u"RASTER_RGB_Swap2_IndexColor", 0x545454);
    set_long(u"RASTER_RGB_Swap3_IndexColor", 0x0000FF);
    // Row 3's converted list gets Blue, entry 5, and the other rows are left alone. OK stores Blue
    // as the COLORREF 0xFF0000, since COLORREF keeps red in its low byte.
    ASSERT_TRUE(Run({Look([&](HWND d) {
                         EXPECT_EQ(Text(d, kOriginal1), u"Black");
                         EXPECT_EQ(Entries(d, kOriginal1).size(), 8u);
                         EXPECT_EQ(Text(d, kOriginal2), u"White");  // cannot show it
                         EXPECT_EQ(Text(d, kConverted1), u"White");
                         EXPECT_EQ(Entries(d, kConverted1).size(), 9u);
                         EXPECT_EQ(Text(d, kConverted2), u"Other Colors");
                     }),
                     PickColor(kConverted3, 5),  // Blue
                     Ok()}));
    // Compare1 reads back 0xFFFFFF, so "Black" was stored in the exchanged form it was read in.
    EXPECT_EQ(Long(u"RASTER_RGB_Compare1_IndexColor"), 0xFFFFFF);
    EXPECT_EQ(Long(u"RASTER_RGB_Compare2_IndexColor"), 0x545454);  // kept: the row was not changed
    EXPECT_EQ(Long(u"RASTER_RGB_Swap1_IndexColor"), 0x000000);
    EXPECT_EQ(Long(u"RASTER_RGB_Swap2_IndexColor"), 0x545454);
    EXPECT_EQ(Long(u"RASTER_RGB_Swap3_IndexColor"), 0xFF0000);

    // The row that could not show its colour stores an entry's colour once the user changed its
    // selection, by mouse or by key, and keeps the stored colour otherwise.
    const auto focus = [](int id) { return Look([id](HWND d) { SetFocus(GetDlgItem(d, id)); }); };
    struct Case {
        const char* name;
        std::vector<Step> input;
        LONG stored;
    };
    const Case cases[] = {
        {"Red chosen with the mouse", {PickColor(kOriginal2, 1)}, 0x0000FF},
        {"the shown White chosen again: no change", {PickColor(kOriginal2, 0)}, 0x545454},
        {"Down and Up on the closed list, back on White", {focus(kOriginal2), Key("Down"), Key("Up")}, 0x000000},
        {"Down on the closed list", {focus(kOriginal2), Key("Down")}, 0x0000FF},
        {"list opened and closed with Escape", {focus(kOriginal2), Key("F4"), Key("Escape")}, 0x545454},
        {"list opened and closed with F4", {focus(kOriginal2), Key("F4"), Key("F4")}, 0x545454},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case starts again from the colour row 2 cannot show. Other items keep what earlier
        // cases and the first run left.
        set_long(u"RASTER_RGB_Compare2_IndexColor", 0x545454);
        std::vector<Step> steps = c.input;
        steps.push_back(Ok());
        // Run answers true because every case ends with OK.
        EXPECT_TRUE(Run(steps));
        EXPECT_EQ(Long(u"RASTER_RGB_Compare2_IndexColor"), c.stored);
    }
}

// The Other Colors entry opens the index colour picker. Only a changed choice confirmed with OK is
// stored. A choice that matches a named entry is shown under that entry's name.
TEST_F(CustomConfigure, OtherColorsRunsThePickerFromColorDll)
{
    constexpr int kPickerSwatch = 1000;  // the picker's swatch n is control 1000 + n
    struct Case {
        const char* name;
        LONG initial;
        std::vector<Step> picker;  // what the person does in the picker
        LONG stored;
        std::u16string shown;
    };
    // Taken from the table, so the case does not depend on the value of entry 100.
    const LONG index100 = static_cast<LONG>(kIndexColorTable[100]);
    // An index colour without a name. A row holding it shows Other Colors.
    const LONG grey = 0x545454;  // index colour 250
    const Case cases[] = {
        {"a swatch chosen with OK", 0x0000FF, {Click(kPickerSwatch + 100), Ok()}, index100, u"Other Colors"},
        {"the picker cancelled", 0x0000FF, {Click(kPickerSwatch + 100), Cancel()}, 0x0000FF, u"Red"},
        {"index 0 is no choice", 0x0000FF, {Click(kPickerSwatch), Ok()}, 0x0000FF, u"Red"},
        {"index 1 from a custom colour is red", grey, {Click(kPickerSwatch + 1), Ok()}, 0x0000FF, u"Red"},
        {"the row's own number changes nothing", grey, {Click(kPickerSwatch + 250), Ok()}, grey, u"Other Colors"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        reset();
        set_bool(u"RASTER_ChangeColor", true);
        set_bool(u"RASTER_ConvertColor1", true);
        set_long(u"RASTER_RGB_Swap1_IndexColor", c.initial);
        // Choosing Other Colors opens the picker. The steps that follow act on the picker's window
        // until it is closed.
        std::vector<Step> steps = {PickColor(kConverted1, kOtherColorsPosition)};
        steps.insert(steps.end(), c.picker.begin(), c.picker.end());
        // Checked after the picker closes: the closed list shows Other Colors for an unnamed index
        // colour, and the colour's name when it is named.
        steps.push_back(Look([&](HWND d) { EXPECT_EQ(Text(d, kConverted1), c.shown); }));
        steps.push_back(Ok());
        ASSERT_TRUE(Run(steps));
        EXPECT_EQ(Long(u"RASTER_RGB_Swap1_IndexColor"), c.stored);
    }
}

// Each paper's values live in its own slot while the dialog runs. Switching paper or cartridge and
// back shows each paper's own values. OK writes only the current paper's slot and items.
TEST_F(CustomConfigure, PaperAndCartridgeChangesKeepEachPapersValues)
{
    configure(kPalette360);
    ASSERT_TRUE(Run({
        Click(kBidirectional),  // paper 1 (Matte Black 0): bidirectional off
        Select(kPaperList, 2),  // paper 3
        Look([&](HWND d) { EXPECT_TRUE(Checked(d, kBidirectional)); }),
        Click(kPhotoBlack),  // Photo Black, its paper 0 (paper 7)
        Look([&](HWND d) { EXPECT_EQ(Entries(d, kPaperList)[2], u"Media Type 7"); }),
        Click(kMatteBlack),  // back to paper 3
        Look([&](HWND d) { EXPECT_EQ(Selection(d, kPaperList), 2); }),
        Select(kPaperList, 0),  // paper 1 again, as stored
        Look([&](HWND d) { EXPECT_FALSE(Checked(d, kBidirectional)); }),
        Ok(),
    }));
    // Paper 1 is current at OK, so its bidirectional value 0 reaches the item.
    EXPECT_EQ(Long(u"BothSideProcess_360"), 0);
    // Matte Black is the cartridge at OK, stored as 0.
    EXPECT_EQ(Long(u"CartrigeOpt"), 0);
    const std::string file = ReadFile(WorkingFile());
    const std::string expected = store_test::CanonicalText([&](int dpi, int paper) {
        store_test::Values v = DefaultsOf(dpi, paper);
        if (dpi == 360 && paper == 1) {
            // Index 1 is bidirectional printing, the one value changed on paper 1.
            v[1] = 0;
        }
        return store_test::ValueLine(v);
    });
    EXPECT_EQ(file, expected);
}

// A stored CartrigeOpt of 2, here with Color10Mode 0, is shown as Photo Black. Clicking Photo
// Black therefore changes nothing, and OK stores the cartridge as 1.
TEST_F(CustomConfigure, AStoredCartridgeOutsideItsRangeCountsAsPhotoBlack)
{
    set_long(u"CartrigeOpt", 2);
    set_long(u"Color10Mode", 0);
    set_long(u"PaperKindMode_pk_color", 1);
    // Clicking Photo Black keeps it as the cartridge, and OK stores CartrigeOpt 1.
    ASSERT_TRUE(Run({Click(kPhotoBlack), Ok()}));
    EXPECT_EQ(Long(u"CartrigeOpt"), 1);
    // Photo Black paper 1 is paper 8; no other paper's slot was written.
    const std::string expected =
        store_test::CanonicalText([&](int dpi, int paper) { return store_test::ValueLine(DefaultsOf(dpi, paper)); });
    const std::string file = ReadFile(WorkingFile());
    // Only the text before paper 8's tag is compared. Paper 8 is the current paper, and its slot
    // is what OK writes.
    EXPECT_EQ(file.substr(0, file.find("<paper08>")), expected.substr(0, expected.find("<paper08>")));
}

namespace {

// The file dialog's answer is queued before the click, because the Import click opens the dialog
// at once and takes the first queued answer.
Step ImportFile(const fs::path& path)
{
    return [path](HWND dialog) {
        // Paths are handed to the backend as wide strings converted from UTF-8.
        kvwin::headless_backend().push_file_answer(kvwin::from_utf8(path.string()));
        Click(kImport)(dialog);
    };
}

// Queues the export path, then clicks Export. The folder of this path is what counts, since the
// name typed is dropped.
Step ExportTo(const fs::path& path)
{
    return [path](HWND dialog) {
        kvwin::headless_backend().push_file_answer(kvwin::from_utf8(path.string()));
        Click(kExport)(dialog);
    };
}

// The paper list's selection notification with the selection as it is (the list sends it when
// the person picks the entry already selected).
Step PaperSelectionNotified()
{
    return [](HWND dialog) {
        // The notification code goes in the high word of wParam and the control id in the low
        // word. `<<` binds tighter than `|`, so this reads kPaperList | (CBN_SELCHANGE << 16).
        // lParam carries the control's handle, as a real combo box notification does.
        SendMessageW(dialog, WM_COMMAND, static_cast<WPARAM>(kPaperList | CBN_SELCHANGE << 16),
                     reinterpret_cast<LPARAM>(GetDlgItem(dialog, kPaperList)));
    };
}

}  // namespace

// Each refused import shows exactly one error box with a fixed caption and style, and leaves the
// working file as it was. The last case, a valid file with its name in other letter case, is
// installed with no box.
TEST_F(CustomConfigure, ImportMessages)
{
    const fs::path elsewhere = folder_ / "elsewhere";
    fs::create_directory(elsewhere);
    // DistinctText puts every value out of step with the others. Some of them fall outside the
    // ranges a plot can use, which the third case relies on.
    const std::string valid = store_test::DistinctText();
    // Defaults with density at its 360 or 720 end and thickness from 1 to 15. Paper 14 gives 14 %
    // 15 + 1 = 15, and paper 15 gives 1. Every value stays in range.
    const std::string in_range = store_test::CanonicalText([](int dpi, int paper) {
        store_test::Values v = DefaultsOf(dpi, paper);
        v[2] = dpi == 360 ? -50 : 50;
        v[7] = paper % 15 + 1;
        return store_test::ValueLine(v);
    });
    struct Case {
        const char* name;
        fs::path file;
        std::optional<std::string> content;  // written first
        std::u16string message;              // empty: imported
        std::uintmax_t size = 0;             // the file extended (sparse) to this size when not 0
    };
    const Case cases[] = {
        {"the working file itself", WorkingFile(), std::nullopt, u"You cannot import the selected file."},
        {"another name", elsewhere / "other.px_", in_range, u"You cannot import this kind of file."},
        // Drying time -13 is the first value no plot could use (paper 1 at 360 dpi).
        {"a value no plot could use", elsewhere / "zanto36X58X.px_", valid,
         u"Contents of the selected file are incorrect.\n<delaytime> of <paper01> in <dpi360>: -13 is outside "
         u"0..50"},
        {"invalid", elsewhere / "ZANTO36X58X.PX_", std::string("<zanto></zanto>"),
         u"Contents of the selected file are incorrect."},
        {"too large", elsewhere / "zanto36X58X.px_", in_range + std::string(50000, ' '),
         u"Contents of the selected file are incorrect."},
        // Its low 32 bits are the size of the valid text it begins with.
        {"4 GiB and a valid text", elsewhere / "zanto36X58X.px_", in_range,
         u"Contents of the selected file are incorrect.", (std::uintmax_t{1} << 32) + in_range.size()},
        // Nobody ever opens the pipe's other end: an open that waited for it would hang here.
        {"a pipe at the chosen path", elsewhere / "pipe" / "zanto36X58X.px_", std::nullopt,
         u"The selected file cannot be read."},
        {"valid, other letter case", elsewhere / "ZANTO36X58X.PX_", in_range, u""},
    };
    // The fifo lives at the path the pipe case imports. Opening it for reading would wait for a
    // writer that never comes.
    fs::create_directories(elsewhere / "pipe");
    ASSERT_EQ(mkfifo((elsewhere / "pipe" / "zanto36X58X.px_").c_str(), 0600), 0);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Clears recorded message boxes and queued answers from the previous case.
        kvwin::headless_backend().clear();
        // Both spellings are removed, so a file written by an earlier case cannot be the one
        // imported under the other letter case.
        fs::remove(elsewhere / "zanto36X58X.px_");
        fs::remove(elsewhere / "ZANTO36X58X.PX_");
        if (c.content) {
            WriteFile(c.file, *c.content);
        }
        if (c.size != 0) {
            // resize_file extends the file with zero bytes past the valid text.
            fs::resize_file(c.file, c.size);
        }
        // Snapshot of the working file, used to show that a refused import changed nothing.
        const std::string before = ReadFile(WorkingFile());
        // The import runs inside the dialog, which is then cancelled, so Run answers false.
        ASSERT_FALSE(Run({ImportFile(c.file), Cancel()}));
        const auto boxes = Boxes();
        if (c.message.empty()) {
            EXPECT_TRUE(boxes.empty());
            EXPECT_EQ(ReadFile(WorkingFile()), *c.content);  // installed at once, byte for byte
            fs::remove(WorkingFile());
            continue;
        }
        ASSERT_EQ(boxes.size(), 1u);
        EXPECT_EQ(boxes[0].text, c.message);
        EXPECT_EQ(boxes[0].caption, u"Custom Properties Error");
        EXPECT_EQ(boxes[0].style, static_cast<UINT>(MB_OK | MB_ICONERROR));
        // Compared only when the working file held something before the import.
        if (!before.empty()) {
            EXPECT_EQ(ReadFile(WorkingFile()), before);
        }
    }
}

// Import loads the values of the paper currently selected into the dialog, and OK stores them in
// that resolution's items, values outside the lists included.
TEST_F(CustomConfigure, ImportLoadsTheCurrentPaper)
{
    struct Case {
        const char* name;
        const char* config;
        const WCHAR* paper_item;
        LONG position;
        int paper;  // its number in the file
        store_test::Values values;
        int gamma_selection;  // the mono gamma for a flagged monochrome paper, else the gamma
        bool bidirectional = false;  // the check box afterwards
    };
    // Each case has the item and position that select the paper, its number in the file, the ten
    // values the file holds for it at 360 dpi, and the gamma selection they should show.
    const Case cases[] = {
        {"flagged monochrome paper", kMono360, u"PaperKindMode_mk_mono", 3, 16, {0, 0, -12, 34, 56, 3, 2, 11, 1, 4}, 4},
        {"colour paper", kPalette360, u"PaperKindMode_mk_color", 2, 3, {0, 0, 12, 3, -56, 1, 2, 5, 3, 2}, 0},
        // Values the dialogs never write but a plot can use: bidirectional 2 leaves the box as it
        // was (checked, from the item) and is stored as it is, like the positions outside their
        // lists; the adjustments at the ends of their ranges.
        {"values outside the dialogs' lists",
         kPalette360,
         u"PaperKindMode_mk_color",
         2,
         3,
         {7, 2, -50, 50, -70, 4, -1, 15, 99, INT_MIN},
         -1,
         true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        reset();
        configure(c.config);
        // Selects the paper whose values the file changes. Position 3 is paper 16 under
        // Monochrome, and position 2 is paper 3 in colour.
        set_long(c.paper_item, c.position);
        const fs::path file = folder_ / "in" / "zanto36X58X.px_";
        fs::create_directory(folder_ / "in");
        // Only that paper at 360 dpi differs from the defaults, so the items can only come from
        // it.
        WriteFile(file, store_test::CanonicalText([&](int dpi, int paper) {
                      return store_test::ValueLine(dpi == 360 && paper == c.paper ? c.values : DefaultsOf(dpi, paper));
                  }));
        ASSERT_TRUE(Run({ImportFile(file), Look([&](HWND d) {
                             EXPECT_EQ(Selection(d, kGammaList), c.gamma_selection);
                             EXPECT_EQ(Checked(d, kBidirectional), c.bidirectional);
                         }),
                         Ok()}));
        EXPECT_TRUE(Boxes().empty());
        // The items equal the file's values one for one, including INT_MIN and the positions the
        // lists cannot show.
        EXPECT_EQ(Items(kNames360), c.values);
    }
}

// Export requires the settings to have been confirmed with OK first. Cancel, a gamma change and a
// failing copy each show one box. An allowed export writes the file under the driver's fixed name
// in the chosen folder.
TEST_F(CustomConfigure, ExportMessages)
{
    const fs::path target = folder_ / "backup";
    fs::create_directory(target);
    // Not confirmed yet in this process state: a Cancel clears the flag.
    ASSERT_FALSE(Run({Cancel()}));
    ASSERT_FALSE(Run({ExportTo(target / "mine.px_"), Cancel()}));
    ASSERT_EQ(Boxes().size(), 1u);
    EXPECT_EQ(Boxes()[0].text,
              u"You cannot export until the Custom Properties settings have been set.\n\nPush the OK "
              u"button to close Custom Properties,\nthen re-open Custom Properties to export.");
    EXPECT_FALSE(fs::exists(target / "zanto36X58X.px_"));

    // OK confirms the settings, so the next dialog may export.
    ASSERT_TRUE(Run({Ok()}));
    kvwin::headless_backend().clear();
    // The name typed is dropped; the folder of the working file is refused however spelled.
    ASSERT_TRUE(Run({ExportTo(target / "mine.px_"), ExportTo(folder_ / "." / "x.px_"), Ok()}));
    // The exported copy matches the working file byte for byte.
    EXPECT_EQ(ReadFile(target / "zanto36X58X.px_"), ReadFile(WorkingFile()));
    EXPECT_FALSE(fs::exists(target / "mine.px_"));
    ASSERT_EQ(Boxes().size(), 1u);
    EXPECT_EQ(Boxes()[0].text, u"The selected folder cannot be used for export.");

    // A gamma change clears the permission.
    kvwin::headless_backend().clear();
    // Changing the gamma inside the same dialog withdraws the permission before the export.
    ASSERT_TRUE(Run({Select(kGammaList, 0), ExportTo(target / "a.px_"), Ok()}));
    ASSERT_EQ(Boxes().size(), 1u);
    EXPECT_NE(Boxes()[0].text.find(u"You cannot export"), std::u16string::npos);

    // A copy that fails is reported.
    kvwin::headless_backend().clear();
    fs::create_directory(folder_ / "locked");
    // A folder with the export file's name sits in the target, so the copy cannot create the file.
    fs::create_directory(folder_ / "locked" / "zanto36X58X.px_");
    ASSERT_TRUE(Run({ExportTo(folder_ / "locked" / "x.px_"), Ok()}));
    ASSERT_EQ(Boxes().size(), 1u);
    EXPECT_EQ(Boxes()[0].text, u"The advanced definitions file could not be exported.");
}

// Importing a file, confirming with OK, exporting and importing the export back leaves the working
// file and both resolutions' items unchanged, byte for byte.
TEST_F(CustomConfigure, OkExportImportGivesBackTheSameBytes)
{
    // Distinct values on every paper: the positions and bidirectional printing outside the
    // dialogs' lists, the adjustments folded into the ranges a plot can use.
    const auto usable = [](int dpi, int paper) {
        store_test::Values v = store_test::DistinctValues(dpi, paper);
        // Folds density into -50..50. For example, |v| = 123 gives 123 % 101 = 22, and 22 - 50 =
        // -28.
        v[2] = std::abs(v[2]) % 101 - 50;  // density
        // Drying time is folded into 0..50.
        v[3] = std::abs(v[3]) % 51;        // drying time
        // Feed is folded into -70..70.
        v[4] = std::abs(v[4]) % 141 - 70;  // feed
        // Suction is 0..4, from the paper number.
        v[5] = paper % 5;                  // suction
        // Thickness is folded into 1..15.
        v[7] = std::abs(v[7]) % 15 + 1;    // thickness
        return v;
    };
    const std::string text =
        store_test::CanonicalText([&](int dpi, int paper) { return store_test::ValueLine(usable(dpi, paper)); });
    fs::create_directories(folder_ / "in");
    fs::create_directories(folder_ / "backup");
    WriteFile(folder_ / "in" / "zanto36X58X.px_", text);
    configure(kPalette360);

    // The import is followed by OK, which stores the loaded paper and rewrites the working file.
    ASSERT_TRUE(Run({ImportFile(folder_ / "in" / "zanto36X58X.px_"), Ok()}));
    const std::string after_ok = ReadFile(WorkingFile());
    EXPECT_EQ(after_ok, text);
    // Paper 1 is current, so both resolutions' items take paper 1's values: 360 from the dialog
    // and 720 from its slot.
    EXPECT_EQ(Items(kNames360), usable(360, 1));
    EXPECT_EQ(Items(kNames720), usable(720, 1));

    ASSERT_TRUE(
        Run({ExportTo(folder_ / "backup" / "x.px_"), ImportFile(folder_ / "backup" / "zanto36X58X.px_"), Ok()}));
    EXPECT_TRUE(Boxes().empty());
    EXPECT_EQ(ReadFile(folder_ / "backup" / "zanto36X58X.px_"), after_ok);
    EXPECT_EQ(ReadFile(WorkingFile()), after_ok);
    EXPECT_EQ(Items(kNames360), usable(360, 1));
    EXPECT_EQ(Items(kNames720), usable(720, 1));
}

// Export and Import each request one file dialog with its own title, type, name, flags and owner,
// and the same filter, folder and extension.
TEST_F(CustomConfigure, FileDialogsAreAskedForAsTheDriverDefinesThem)
{
    // Confirms the settings, so Export reaches its file dialog instead of the refusal box.
    ASSERT_TRUE(Run({Ok()}));  // Export shows its dialog only after a confirmed OK
    struct Case {
        const char* name;
        int button;
        bool save;
        std::u16string title;
        std::u16string file_name;
        DWORD flags;
    };
    const Case cases[] = {
        {"Export", kExport, true, u"Select Folder", u"zanto36X58X.px_", OFN_HIDEREADONLY | OFN_OVERWRITEPROMPT},
        {"Import", kImport, false, u"Select Advanced Definitions File to Import", u"*.px_",
         OFN_FILEMUSTEXIST | OFN_HIDEREADONLY},
    };
    const std::vector<std::pair<std::u16string, std::u16string>> filters = {
        {u"Advanced Definitions (zanto36X58X.px_)", u"*.px_"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        kvwin::headless_backend().clear();
        HWND dialog = nullptr;
        // No answer is queued: the file dialog is cancelled and nothing else happens.
        ASSERT_TRUE(Run({[&](HWND d) {
                             // The step records the dialog's handle, so the file dialog's owner
                             // can be compared with it.
                             dialog = d;
                             Click(c.button)(d);
                         },
                         Ok()}));
        const auto requests = kvwin::headless_backend().file_dialogs();
        ASSERT_EQ(requests.size(), 1u);
        const kvwin::FileDialogRequest& r = requests[0];
        // The file dialog is owned by the Custom Properties window, the active one at the time.
        EXPECT_EQ(r.owner, dialog);  // made without a parent: the active window owns it
        EXPECT_EQ(r.save, c.save);
        EXPECT_EQ(r.title, c.title);
        EXPECT_EQ(r.filters, filters);
        EXPECT_EQ(r.initial_folder, u"c:\\");
        EXPECT_EQ(r.file_name, c.file_name);
        EXPECT_EQ(r.default_extension, u"px_");
        // OFN_EXPLORER is added to the flags the driver passes.
        EXPECT_EQ(r.flags, c.flags | OFN_EXPLORER);  // the framework adds the Explorer style
        EXPECT_TRUE(Boxes().empty());
    }
}

// Typing into the Paper Config fields, one key at a time: values beyond a range are clamped, a
// lone minus waits for digits, a letter stops the number, and a plus sign is dropped once the
// slider writes the value back. OK stores what the field ends with.
TEST_F(CustomConfigure, PaperConfigTyping)
{
    struct Case {
        const char* name;
        int edit;
        std::u16string typed;  // typed into the emptied field, key by key
        std::u16string shown;
        int slider;  // 0: the field has no slider
        int position;
        const WCHAR* item;
        LONG value;
    };
    const Case cases[] = {
        {"density below its range", kDensityEdit, u"-75", u"-50", kDensitySlider, -50, u"InkDensity_360", -50},
        {"a lone sign waits", kDensityEdit, u"-", u"-", kDensitySlider, 0, u"InkDensity_360", 0},
        {"drying time stops at a letter", kDryingEdit, u"1a", u"1", kDryingSlider, 1, u"PathDelayTime_360", 1},
        {"a letter first empties the field", kDryingEdit, u"x", u"", kDryingSlider, 0, u"PathDelayTime_360", 0},
        {"thickness 0 becomes 1", kThicknessEdit, u"0", u"1", 0, 0, u"PaperThick_360", 1},
        {"thickness 16 becomes 15", kThicknessEdit, u"16", u"15", 0, 0, u"PaperThick_360", 15},
        {"no sign in the thickness", kThicknessEdit, u"+", u"", 0, 0, u"PaperThick_360", 1},
        // The slider moved to 30 repaints and writes its position back without the sign.
        {"plus sign in the feed", kFeedEdit, u"+30", u"30", kFeedSlider, 30, u"FeedOffset_360", 30},
        {"feed above its range", kFeedEdit, u"99", u"70", kFeedSlider, 70, u"FeedOffset_360", 70},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        reset();
        configure(kPalette360);
        std::vector<Step> steps = {Click(kPaperConfig)};
        steps.push_back(Type(c.edit, c.typed));
        steps.push_back(Look([&](HWND d) {
            EXPECT_EQ(Text(d, c.edit), c.shown);
            // Thickness has no slider, marked by 0.
            if (c.slider) {
                EXPECT_EQ(SliderPosition(d, c.slider), c.position);
            }
        }));
        // Confirms Paper Config, then the main dialog, so the value reaches the item.
        steps.push_back(Ok());  // Paper Config
        steps.push_back(Ok());  // Custom Properties
        ASSERT_TRUE(Run(steps));
        EXPECT_EQ(Long(c.item), c.value);
    }
}

// At 720 dpi with Photo Black position 3, the Paper Config sliders and lists store their
// positions. Reset To Defaults loads the paper's record for seven of the ten values.
TEST_F(CustomConfigure, PaperConfigSlidersListsAndDefaults)
{
    configure(kPalette720);
    set_long(u"PaperKindMode_pk_color", 3);
    set_long(u"CartrigeOpt", 1);
    ASSERT_TRUE(Run({Click(kPaperConfig), Slide(kFeedSlider, -35), Slide(kSuctionSlider, 3),
                     Select(kBackTensionList, 2), Select(kPlatenGapList, 4), Look([&](HWND d) {
                         EXPECT_EQ(Text(d, kFeedEdit), u"-35");
                         EXPECT_EQ(Entries(d, kBackTensionList),
                                   (std::vector<std::u16string>{u"Auto", u"Normal", u"High", u"Extra High"}));
                         EXPECT_EQ(Entries(d, kPlatenGapList).size(), 5u);
                     }),
                     Ok(), Ok()}));
    EXPECT_EQ(Long(u"FeedOffset_720"), -35);
    EXPECT_EQ(Long(u"VacuumIndex_720"), 3);
    EXPECT_EQ(Long(u"RollTensionMode_720"), 2);
    EXPECT_EQ(Long(u"PlatenGapMode_720"), 4);

    // Reset To Defaults sets the seven adjustments from the paper's defaults record, whatever
    // they were; gamma, bidirectional printing and mono gamma are not its to set.
    struct Reset {
        const char* name;
        LONG position;  // in list C, at 720 dpi
        std::size_t record;
    };
    for (const Reset r :
         {Reset{"record 27, thickness 2, mono gamma 3", 1, 27}, Reset{"record 29, thickness 3, mono gamma 3", 3, 29}}) {
        SCOPED_TRACE(r.name);
        set_long(u"PaperKindMode_pk_color", r.position);
        // Values that differ from both records in each reset field, so a field left untouched
        // would show.
        const store_test::Values before = {0, 0, 25, 12, -35, 3, 2, 9, 4, 4};
        SetItems(kNames720, before);
        ASSERT_TRUE(Run({Click(kPaperConfig), Click(kResetDefaults), Ok(), Ok()}));
        store_test::Values expected = store_test::ValuesOf(PaperDefaultsTable[r.record]);
        // Gamma, bidirectional printing and mono gamma, at slots 0, 1 and 9, keep what they held.
        for (std::size_t kept : {0u, 1u, 9u}) {
            expected[kept] = before[kept];
        }
        EXPECT_EQ(Items(kNames720), expected);
    }

    // Cancel keeps the values.
    ASSERT_TRUE(Run({Click(kPaperConfig), Type(kThicknessEdit, u"9"), Cancel(), Ok()}));
    // The 3 comes from record 29 in the last reset pass. The 9 typed before Cancel was discarded.
    EXPECT_EQ(Long(u"PaperThick_720"), 3);
}

TEST_F(CustomConfigure, ResetToDefaultsOfAPaperOutsideItsListResetsNothing)
{
    configure(kPalette360);
    // Paper position 90 has no record. Reset To Defaults must leave every field and the paper item
    // unchanged.
    set_long(u"PaperKindMode_mk_color", 90);  // record 90 would lie past the table
    set_long(u"PaperThick_360", 7);
    ASSERT_TRUE(Run({Click(kPaperConfig), Click(kResetDefaults), Ok(), Ok()}));
    EXPECT_EQ(Long(u"PaperThick_360"), 7);
    EXPECT_EQ(Long(u"PaperKindMode_mk_color"), 90);
}

// Fails the nth host allocation during OK, for n = 1, 2 and so on. A failure that OK needed is
// reported once and leaves items, slot and working file untouched. The changes made again,
// followed by a clean OK, then store everything, and no allocation leaks. The loop ends once n
// goes past the allocations OK makes, or at 401.
TEST_F(CustomConfigure, AllocationFailuresDuringOkAreReportedAndNothingLeaks)
{
    // Paper 1 at 360 dpi holds its defaults; every other paper of the working file holds values
    // of its own, so that OK changes the 720 dpi items too.
    const std::string file_before = store_test::CanonicalText([](int dpi, int paper) {
        return store_test::ValueLine(dpi == 360 && paper == 1 ? DefaultsOf(dpi, paper)
                                                              : store_test::DistinctValues(dpi, paper));
    });
    // Changes of items, of the current paper's slot and of the working file.
    const std::vector<Step> changes = {Click(kBidirectional), Select(kQualityList, 1), Click(kPaperConfig),
                                       Slide(kDensitySlider, 25), Ok()};
    store_test::Values mine = DefaultsOf(360, 1);
    // Slot 1 is bidirectional printing, turned off by the click.
    mine[1] = 0;   // bothway
    // Slot 2 is density, set by the slider.
    mine[2] = 25;  // inkdensity
    for (unsigned long n = 1;; ++n) {
        SCOPED_TRACE(n);
        reset();
        configure(kPalette360);
        WriteFile(WorkingFile(), file_before);
        kvwin::headless_backend().clear();
        // All items before the dialog, to show that a failed OK stored none.
        const auto items_before = AllItems();
        // Live allocation count before the run, compared after it to show nothing leaked.
        const long before = KT_Host_Allocator::live_allocations();
        bool fired = false;
        std::vector<Step> steps = changes;
        steps.push_back([&](HWND d) {
            // Arms a failure at the nth allocation only for OK's work, and disarms it before any
            // check so the test's own allocations are unaffected.
            KT_Host_Allocator::fail_allocation(n);
            Ok()(d);
            // A pending fault of 0 means the armed allocation was reached and failed.
            fired = KT_Host_Allocator::pending_fault() == 0;
            KT_Host_Allocator::fail_allocation(0);
            // The dialog ended, so OK succeeded despite the fault, and no box may appear.
            if (kvwin::window_info(d)->ended) {
                EXPECT_TRUE(Boxes().empty());  // the fault hit nothing OK needed
                return;
            }
            // Nothing was stored: no item, no slot, no working file.
            const auto boxes = Boxes();
            ASSERT_EQ(boxes.size(), 1u);
            EXPECT_NE(boxes[0].text.find(u"not enough memory"), std::u16string::npos);
            EXPECT_NE(boxes[0].text.find(u"Push the OK button again or cancel."), std::u16string::npos);
            EXPECT_EQ(AllItems(), items_before);
            EXPECT_TRUE(ReadFile(WorkingFile()) == file_before);
            // The paper selected again loads its slot: the values from before the changes.
            const std::vector<Step> then = {PaperSelectionNotified(),
                                            Look([&](HWND dialog) { EXPECT_TRUE(Checked(dialog, kBidirectional)); })};
            for (const Step& step : then) {
                // Queued steps run after this step returns, in order, inside the still-open
                // dialog.
                kvwin::headless_backend().push_input(step);
            }
            // The same changes again, and OK once more without a fault stores them all.
            for (const Step& step : changes) {
                kvwin::headless_backend().push_input(step);
            }
            kvwin::headless_backend().push_input(Ok());
        });
        EXPECT_TRUE(Run(steps));
        EXPECT_EQ(KT_Host_Allocator::live_allocations(), before);

        auto items_after = items_before;
        // Quality entry 1 becomes ColorCorrectMode 1.
        items_after[u"ColorCorrectMode"] = 1;
        for (std::size_t i = 0; i < mine.size(); ++i) {
            items_after[kNames360[i]] = mine[i];
            // The 720 dpi items take paper 1's values from the working file's slot.
            items_after[kNames720[i]] = store_test::DistinctValues(720, 1)[i];
        }
        EXPECT_EQ(AllItems(), items_after);
        const std::string file_after = store_test::CanonicalText([&](int dpi, int paper) {
            return store_test::ValueLine(dpi == 360 && paper == 1 ? mine : store_test::DistinctValues(dpi, paper));
        });
        EXPECT_TRUE(ReadFile(WorkingFile()) == file_after);
        // No fault fired, so OK made fewer than n allocations. Every earlier n has been tried.
        if (!fired || n > 400) {
            break;
        }
    }
}

TEST_F(CustomConfigure, AllocationFailureDuringImportIsReported)
{
    const fs::path file = folder_ / "in" / "zanto36X58X.px_";
    fs::create_directory(folder_ / "in");
    WriteFile(file, store_test::DefaultText());
    // Fails the nth allocation of an import, for n up to 49. Each fault gives the single memory
    // box. The first n that no longer fires must give no box, and the loop stops there.
    for (unsigned long n = 1; n < 50; ++n) {
        SCOPED_TRACE(n);
        kvwin::headless_backend().clear();
        bool fired = false;
        // The dialog is cancelled after the import, so Run answers false.
        ASSERT_FALSE(Run({[&](HWND d) {
                              KT_Host_Allocator::fail_allocation(n);
                              ImportFile(file)(d);
                              fired = KT_Host_Allocator::pending_fault() == 0;
                              KT_Host_Allocator::fail_allocation(0);
                          },
                          Cancel()}));
        if (!fired) {
            EXPECT_TRUE(Boxes().empty());
            break;
        }
        ASSERT_EQ(Boxes().size(), 1u);
        EXPECT_EQ(Boxes()[0].text, u"There is not enough memory to import the selected file.");
    }
}

// After a confirmed OK, export stays allowed until a setting stored per paper changes: paper,
// cartridge, gamma, bidirectional printing, or confirmed Paper Config. Quality, colour conversion
// and a cancelled Paper Config keep it. A refused export shows exactly one box.
TEST_F(CustomConfigure, ExportIsPermittedUntilAPerPaperSettingChanges)
{
    struct Case {
        const char* name;
        std::vector<Step> steps;  // in a dialog opened after a confirmed OK
        bool exported;
    };
    const Case cases[] = {
        {"nothing changed", {}, true},
        {"quality", {Select(kQualityList, 1)}, true},
        {"colour conversion", {Click(kApplyColorConversion)}, true},
        {"Paper Config cancelled", {Click(kPaperConfig), Cancel()}, true},
        {"Paper Config confirmed", {Click(kPaperConfig), Ok()}, false},
        {"gamma", {Select(kGammaList, 0)}, false},
        {"another paper", {Select(kPaperList, 2)}, false},
        {"the same paper again", {PaperSelectionNotified()}, false},
        {"the cartridge in use", {Click(kMatteBlack)}, false},
        {"the other cartridge", {Click(kPhotoBlack)}, false},
        {"bidirectional printing", {Click(kBidirectional)}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        reset();
        configure(kPalette360);
        const fs::path target = folder_ / "backup";
        fs::create_directory(target);
        // Confirms the settings, so export starts out allowed in the dialog that follows.
        ASSERT_TRUE(Run({Ok()}));
        kvwin::headless_backend().clear();
        std::vector<Step> steps = c.steps;
        steps.push_back(ExportTo(target / "x.px_"));
        steps.push_back(Cancel());
        ASSERT_FALSE(Run(steps));
        EXPECT_EQ(fs::exists(target / "zanto36X58X.px_"), c.exported);
        EXPECT_EQ(Boxes().size(), c.exported ? 0u : 1u);
    }
}

// The paper list's notification for the paper already selected reloads it from its slot. Gamma,
// bidirectional printing and Paper Config changes are discarded, and OK stores the defaults as if
// nothing had changed.
TEST_F(CustomConfigure, SelectingTheCurrentPaperAgainReloadsItFromItsSlot)
{
    configure(kPalette360);
    ASSERT_TRUE(Run({Select(kGammaList, 0), Click(kBidirectional), Click(kPaperConfig), Type(kThicknessEdit, u"9"),
                     Ok(), PaperSelectionNotified(), Look([&](HWND d) {
                         // The gamma default serves directly as the list index. A bidirectional
                         // default of 1 means checked.
                         EXPECT_EQ(Selection(d, kGammaList), DefaultsOf(360, 1)[0]);
                         EXPECT_EQ(Checked(d, kBidirectional), DefaultsOf(360, 1)[1] == 1);
                     }),
                     Ok()}));
    EXPECT_EQ(Items(kNames360), DefaultsOf(360, 1));
    EXPECT_TRUE(ReadFile(WorkingFile()) == store_test::DefaultText());
}

// On a flagged monochrome paper the gamma list edits only MonoGammaMode. GammaMode keeps its
// value, and the paper's entry in the working file holds the stored items.
TEST_F(CustomConfigure, TheMonoGammaListChangesOnlyTheMonoGamma)
{
    configure(kMono360);
    // Position 3 under Monochrome is paper 16.
    set_long(u"PaperKindMode_mk_mono", 3);  // paper 16, flagged
    set_long(u"GammaMode_360", 1);
    set_long(u"MonoGammaMode_360", 4);
    ASSERT_TRUE(Run({Select(kGammaList, 2), Ok()}));
    EXPECT_EQ(Long(u"MonoGammaMode_360"), 2);
    EXPECT_EQ(Long(u"GammaMode_360"), 1);
    const std::string line = store_test::ValueLine(Items(kNames360));
    // The search string has the paper's tag, a newline and six spaces before the value line, the
    // layout CanonicalText gives the working file.
    EXPECT_NE(ReadFile(WorkingFile()).find("<paper16>\n      " + line), std::string::npos);
}

// When the working file cannot be replaced, OK reports it but still stores the items and closes.
// Import reports it and stays open without loading. Export is then refused in both cases.
TEST_F(CustomConfigure, AWorkingFileThatCannotBeReplacedIsReported)
{
    struct Case {
        const char* name;
        bool import;  // else OK
        std::u16string message;
        bool answer;         // OK still stores the items and closes; Import stays open
        LONG bidirectional;  // BothSideProcess_360 afterwards (clicked off before)
    };
    const Case cases[] = {
        {"OK", false,
         u"The advanced definitions could not be saved in the working file.\nThe per-paper adjustments are stored in "
         u"the plotter configuration only.",
         true, 0},
        {"Import", true, u"The selected file could not be imported.", false, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        reset();
        configure(kPalette360);
        kvwin::headless_backend().clear();
        const fs::path file = folder_ / "in" / "zanto36X58X.px_";
        fs::create_directory(folder_ / "in");
        WriteFile(file, store_test::CanonicalText([](int dpi, int paper) {
                      store_test::Values v = DefaultsOf(dpi, paper);
                      // Every paper in the import file has gamma 0. A loaded paper would select
                      // the first gamma entry instead of keeping entry 1.
                      v[0] = 0;  // gamma "1.8" for every paper
                      return store_test::ValueLine(v);
                  }));
        std::vector<Step> steps = {Click(kBidirectional), Look([&](HWND) {
                                       // A folder with content takes the working file's place:
                                       // nothing can be moved there.
                                       fs::remove(WorkingFile());
                                       fs::create_directories(WorkingFile() / "kept");
                                   })};
        if (c.import) {
            steps.insert(steps.end(),
                         {ImportFile(file), Look([&](HWND d) {
                              EXPECT_FALSE(kvwin::window_info(d)->ended);
                              // Gamma stays at entry 1, not the file's 0, so the import loaded
                              // nothing into the dialog.
                              EXPECT_EQ(Selection(d, kGammaList), 1);  // nothing was loaded
                          }),
                          Cancel()});
        } else {
            steps.push_back(Ok());
        }
        ASSERT_EQ(Run(steps), c.answer);
        const auto boxes = Boxes();
        ASSERT_EQ(boxes.size(), 1u);
        EXPECT_EQ(boxes[0].text, c.message);
        EXPECT_EQ(boxes[0].caption, u"Custom Properties Error");
        EXPECT_EQ(boxes[0].style, static_cast<UINT>(MB_OK | MB_ICONERROR));
        // OK stored the click, giving 0. The Import case ended with Cancel, leaving 1.
        EXPECT_EQ(Long(u"BothSideProcess_360"), c.bidirectional);
        // The folder occupying the working file's path survives both attempts.
        EXPECT_TRUE(fs::is_directory(WorkingFile() / "kept"));

        // Export would copy a working file that does not hold these settings: refused.
        kvwin::headless_backend().clear();
        const fs::path target = folder_ / "backup";
        fs::create_directories(target);
        // The working file does not hold the settings OK stored, so export is refused.
        ASSERT_FALSE(Run({ExportTo(target / "x.px_"), Cancel()}));
        EXPECT_FALSE(fs::exists(target / "zanto36X58X.px_"));
        const auto later = Boxes();
        ASSERT_FALSE(later.empty());
        EXPECT_NE(later.back().text.find(u"You cannot export"), std::u16string::npos);
    }
}

// With no usable temporary folder there is no working file. Export and Import each show the same
// box, and no file is written into the deep folder.
TEST_F(CustomConfigure, WithoutAWorkingFileImportAndExportRefuse)
{
    const fs::path file = folder_ / "in" / "zanto36X58X.px_";
    fs::create_directory(folder_ / "in");
    WriteFile(file, store_test::DefaultText());
    // A temporary folder whose path leaves no room for the file name: the store has no file.
    fs::path deep = folder_;
    // Appends 100-character folder names until the path is within 10 characters of
    // kWorkingFilePathLength, so a separator and the file name no longer fit.
    while (deep.string().size() < kWorkingFilePathLength - 10) {
        deep /= std::string(100, 'd');
    }
    fs::create_directories(deep);
    // The third argument 1 overwrites any TMPDIR already set, so the dialogs that follow see the
    // deep folder.
    setenv("TMPDIR", deep.c_str(), 1);
    // The first dialog's OK confirms the settings. Export's refusal then comes only from the
    // missing working file.
    ASSERT_TRUE(Run({Ok()}));  // confirmed, so Export gets past its first check
    kvwin::headless_backend().clear();
    ASSERT_TRUE(Run({Click(kExport), ImportFile(file), Ok()}));
    const auto boxes = Boxes();
    ASSERT_EQ(boxes.size(), 2u);
    for (const auto& box : boxes) {
        EXPECT_EQ(box.text, u"There is no working advanced definitions file (no usable temporary folder).");
        EXPECT_EQ(box.caption, u"Custom Properties Error");
    }
    EXPECT_FALSE(fs::exists(deep / "zanto36X58X.px_"));
}

TEST_F(CustomConfigure, OkWithAPaperWithoutASlotLeavesTheOtherResolution)
{
    configure(kPalette360);
    // Paper position 9 is past the end of list A, so the current paper has no slot.
    set_long(u"PaperKindMode_mk_color", 9);  // no paper 10 in list A
    const store_test::Values other = {1, 0, -9, 9, 9, 3, 2, 9, 4, 2};
    SetItems(kNames720, other);
    const store_test::Values mine = {0, 1, 10, 20, -30, 2, 3, 7, 4, 1};
    SetItems(kNames360, mine);
    ASSERT_TRUE(Run({Ok()}));
    // The 720 dpi items keep their values, since no slot exists to copy from.
    EXPECT_EQ(Items(kNames720), other);
    EXPECT_EQ(Items(kNames360), mine);
    EXPECT_EQ(Long(u"PaperKindMode_mk_color"), 9);
    // The working file stays the default one.
    EXPECT_EQ(ReadFile(WorkingFile()), store_test::DefaultText());
}

// Each slider moves to a position at or inside its range end. The edit field, where there is one,
// shows the same number, and OK stores it.
TEST_F(CustomConfigure, PaperConfigSliders)
{
    struct Case {
        int slider;
        int position;
        int edit;  // 0: the slider has no edit field
        const WCHAR* item;
    };
    const Case cases[] = {
        {kDensitySlider, -25, kDensityEdit, u"InkDensity_360"},
        {kDensitySlider, 50, kDensityEdit, u"InkDensity_360"},
        {kDryingSlider, 33, kDryingEdit, u"PathDelayTime_360"},
        {kFeedSlider, -70, kFeedEdit, u"FeedOffset_360"},
        {kSuctionSlider, 4, 0, u"VacuumIndex_360"},
    };
    for (const Case& c : cases) {
        // Two traces name the slider id and the position.
        SCOPED_TRACE(c.slider);
        SCOPED_TRACE(c.position);
        reset();
        configure(kPalette360);
        ASSERT_TRUE(Run({Click(kPaperConfig), Slide(c.slider, c.position), Look([&](HWND d) {
                             EXPECT_EQ(SliderPosition(d, c.slider), c.position);
                             if (c.edit) {
                                 const std::string shown = std::to_string(c.position);
                                 EXPECT_EQ(Text(d, c.edit), std::u16string(shown.begin(), shown.end()));
                             }
                         }),
                         Ok(), Ok()}));
        EXPECT_EQ(Long(c.item), c.position);
    }
}

// Values stored outside their ranges are shown and written clamped: density to -50..50, feed to
// -70..70, drying time to at most 50, thickness to at most 15. This includes the extreme long
// values.
TEST_F(CustomConfigure, PaperConfigClampsHandOverValuesOutsideTheirRanges)
{
    struct Case {
        const char* name;
        const WCHAR* item;
        LONG stored;
        int edit;
        std::u16string shown;
        int slider;  // 0: the field has no slider
        LONG written;
    };
    constexpr LONG kLowest = std::numeric_limits<LONG>::min();
    constexpr LONG kHighest = std::numeric_limits<LONG>::max();
    const Case cases[] = {
        {"density -100", u"InkDensity_360", -100, kDensityEdit, u"-50", kDensitySlider, -50},
        {"density at the lowest long", u"InkDensity_360", kLowest, kDensityEdit, u"-50", kDensitySlider, -50},
        {"feed at the highest long", u"FeedOffset_360", kHighest, kFeedEdit, u"70", kFeedSlider, 70},
        {"feed at the lowest long", u"FeedOffset_360", kLowest, kFeedEdit, u"-70", kFeedSlider, -70},
        {"drying time 99", u"PathDelayTime_360", 99, kDryingEdit, u"50", kDryingSlider, 50},
        {"thickness at the highest long", u"PaperThick_360", kHighest, kThicknessEdit, u"15", 0, 15},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        reset();
        configure(kPalette360);
        // Written before the dialog opens, so Paper Config starts from the out-of-range value.
        set_long(c.item, c.stored);
        ASSERT_TRUE(Run({Click(kPaperConfig), Look([&](HWND d) {
                             EXPECT_EQ(Text(d, c.edit), c.shown);
                             if (c.slider) {
                                 EXPECT_EQ(SliderPosition(d, c.slider), c.written);
                             }
                         }),
                         Ok(), Ok()}));
        // OK writes the clamped value the field showed, not the stored one.
        EXPECT_EQ(Long(c.item), c.written);
    }
}

namespace {

// Counts pixels equal to an 0xRRGGBB value. The mask drops the top byte, so whatever the image
// keeps there does not matter.
int CountPixels(const kvwin::Image& image, std::uint32_t rgb)
{
    int count = 0;
    for (std::uint32_t pixel : image.pixels) {
        // Adds one for each pixel that matches.
        count += (pixel & 0xFFFFFF) == rgb ? 1 : 0;
    }
    return count;
}

// Swaps red and blue to turn a COLORREF, 0x00BBGGRR, into 0xRRGGBB. Red 0x0000FF becomes 0xFF0000.
std::uint32_t Rgb(COLORREF color)
{
    return (color & 0xFF) << 16 | (color & 0xFF00) | (color >> 16 & 0xFF);
}

// The colour at the centre of the swatch that a closed colour list shows, in a picture of its
// dialog: the swatch is the square at the left of the list's selection field.
COLORREF SwatchColor(const kvwin::Image& shot, HWND dialog, int id)
{
    HWND list = GetDlgItem(dialog, id);
    RECT window{};
    RECT control{};
    GetWindowRect(dialog, &window);
    GetWindowRect(list, &control);
    // A wParam of -1 asks the combo box for the height of its selection field rather than of a
    // list item.
    const int field_height = static_cast<int>(SendMessageW(list, CB_GETITEMHEIGHT, static_cast<WPARAM>(-1), 0));
    // The swatch is a square whose side is four less than the field height.
    const int side = field_height - 4;
    constexpr int kField = 3;  // the field's place inside the list's sunken border
    // Both coordinates are relative to the dialog's window rectangle, matching the rendered
    // picture. For a field height of 20 the side is 16, and the point lies 3 + 2 + 8 = 13 pixels
    // right of and 3 + 10 = 13 below the list's corner.
    return shot.color_at(control.left - window.left + kField + 2 + side / 2,
                         control.top - window.top + kField + field_height / 2);
}

}  // namespace

// Renders both dialogs. Each closed colour list shows the true colour of its entry as a swatch,
// not its stored item data. The off row draws grey text. Both pictures are saved as PNG files in
// the test folder.
TEST_F(CustomConfigure, ScreenshotsShowSwatchesAndGreyedControls)
{
    set_bool(u"RASTER_ChangeColor", true);
    set_bool(u"RASTER_ConvertColor1", true);
    set_bool(u"RASTER_ConvertColor2", false);
    set_long(u"RASTER_RGB_Compare1_IndexColor", 0x00FF00);  // Green
    set_long(u"RASTER_RGB_Swap1_IndexColor", 0x545454);     // an index colour: "Other Colors"
    set_long(u"RASTER_RGB_Compare2_IndexColor", 0xFFFFFF);  // "Black": black is stored as white
    // Stored as 0x000000, so shown as White, whose swatch is white.
    set_long(u"RASTER_RGB_Swap2_IndexColor", 0x000000);     // "White"
    std::optional<kvwin::Image> main_shot;
    std::optional<kvwin::Image> paper_shot;
    ASSERT_FALSE(Run({Look([&](HWND d) {
                          main_shot = kvwin::render_window(d);
                          // Each swatch shows the true colour of its entry, not its item data.
                          const std::pair<int, COLORREF> swatches[] = {{kOriginal1, 0x00FF00},
                                                                       {kConverted1, 0x545454},
                                                                       {kOriginal2, 0x000000},
                                                                       {kConverted2, 0xFFFFFF}};
                          for (const auto& [id, colour] : swatches) {
                              EXPECT_EQ(SwatchColor(*main_shot, d, id), colour) << "list " << id;
                          }
                          // Saved next to the test's other files, so the picture can be inspected
                          // after a run.
                          kvwin::headless_backend().save_png(d, (folder_ / "custom_properties.png").string());
                      }),
                      Click(kPaperConfig), Look([&](HWND d) {
                          paper_shot = kvwin::render_window(d);
                          kvwin::headless_backend().save_png(d, (folder_ / "paper_config.png").string());
                      }),
                      Cancel(), Cancel()}));
    ASSERT_TRUE(main_shot && paper_shot);
    // Each closed list shows its entry's swatch: a square of the colour, framed in black.
    EXPECT_GE(CountPixels(*main_shot, 0x00FF00), 16);
    EXPECT_GE(CountPixels(*main_shot, 0x545454), 16);
    // Row 2 is off: its lists draw their text in the grey of disabled text.
    EXPECT_GT(CountPixels(*main_shot, Rgb(GetSysColor(COLOR_GRAYTEXT))), 0);
    // A Paper Config picture with width was rendered.
    EXPECT_GT(paper_shot->width, 0);
    EXPECT_TRUE(fs::exists(folder_ / "custom_properties.png"));
}
