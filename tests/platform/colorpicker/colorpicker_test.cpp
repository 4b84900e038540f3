// color.dll: found by its bare name (never in the current folder), started with InitColorDLL,
// and answering DoColorDialog from scripted choices.
#include <gtest/gtest.h>

#include <stdlib.h>
#include <unistd.h>

#include <cstdio>
#include <functional>
#include <iterator>
#include <optional>
#include <string>
#include <vector>

#include <afxwin.h>

namespace {

// Swatch n has control id kFirstSwatch + n. With 256 passed to DoColorDialog the tests use n from
// 0 to 255, so the ids run from 1000 to 1255.
constexpr int kFirstSwatch = 1000;
// Id of the text that shows the current number. The sample beside it has id 1302, used directly in
// the picture test.
constexpr int kNumberText = 1301;

using InitColorDLLFn = void (*)();
using DoColorDialogFn = int (*)(CDC*, int, int, int, int);

// Casts the export's address to the wanted function type. A missing export stays null, so the
// caller's ASSERT_NE catches it.
template <typename F>
F proc(HMODULE module, const char* name)
{
    return reinterpret_cast<F>(GetProcAddress(module, name));
}

// The headless backend that the tests drive: it clicks controls, replays queued input callbacks,
// renders and closes windows.
kvwin::HeadlessBackend& screen()
{
    return kvwin::headless_backend();
}

class ColorPicker : public ::testing::Test {
protected:
    // Clears the backend and the screen before loading, so windows or queued input left by an
    // earlier test cannot reach this one. A fatal assertion here keeps the test body from running.
    // init_ runs once before any call to choose_.
    void SetUp() override
    {
        kvwin::set_display_backend(nullptr);
        screen().clear();
        module_ = LoadLibraryW(u"color.dll");
        ASSERT_NE(module_, nullptr) << "color.dll by its bare name";
        init_ = proc<InitColorDLLFn>(module_, "InitColorDLL");
        choose_ = proc<DoColorDialogFn>(module_, "DoColorDialog");
        ASSERT_NE(init_, nullptr);
        ASSERT_NE(choose_, nullptr);
        init_();
    }
    void TearDown() override
    {
        // The module is freed first. Then no top-level window may remain, so every dialog must be
        // destroyed by the time DoColorDialog returns.
        FreeLibrary(module_);
        screen().clear();
        EXPECT_TRUE(kvwin::top_level_windows().empty());
    }

    HMODULE module_ = nullptr;
    InitColorDLLFn init_ = nullptr;
    DoColorDialogFn choose_ = nullptr;
};

void click(HWND dialog, int id)
{
    // Looks the control up by its id within the dialog and lets the backend deliver the click.
    screen().click(GetDlgItem(dialog, id));
}

std::u16string text_of(HWND dialog, int id)
{
    // Holds up to 31 characters plus the terminator; longer text is cut. The numbers checked here
    // are at most three digits.
    WCHAR text[32] = {};
    GetDlgItemTextW(dialog, id, text, 32);
    return text;
}

// One scripted run of the dialog. current is the number passed in as the starting choice, steps
// are queued callbacks that each get the live dialog's handle, and answer is the expected return.
struct Choice {
    const char* what;
    int current;
    std::vector<std::function<void(HWND)>> steps;
    int answer;
};

TEST_F(ColorPicker, AnswersTheChosenNumberOrTheCurrentOne)
{
    // The answers show the rules. The last swatch clicked before OK wins (9 then 250 gives 250).
    // Cancel, the close box, or an empty queue return current unchanged, even after a swatch was
    // clicked.
    const std::vector<Choice> cases = {
        {"a swatch and OK", 3, {[](HWND d) { click(d, kFirstSwatch + 37); }, [](HWND d) { click(d, IDOK); }}, 37},
        {"the last swatch", 0, {[](HWND d) { click(d, kFirstSwatch + 255); }, [](HWND d) { click(d, IDOK); }}, 255},
        {"two swatches: the last counts",
         3,
         {[](HWND d) { click(d, kFirstSwatch + 9); }, [](HWND d) { click(d, kFirstSwatch + 250); },
          [](HWND d) { click(d, IDOK); }},
         250},
        {"OK without a choice", 12, {[](HWND d) { click(d, IDOK); }}, 12},
        {"a swatch and Cancel",
         12,
         {[](HWND d) { click(d, kFirstSwatch + 40); }, [](HWND d) { click(d, IDCANCEL); }},
         12},
        {"the close box", 5, {[](HWND d) { screen().close(d); }}, 5},
        {"no input", 5, {}, 5},
    };
    for (const Choice& c : cases) {
        SCOPED_TRACE(c.what);
        // All steps of a case are queued before the call. The modal dialog consumes them in order
        // while it runs.
        for (const auto& step : c.steps) {
            screen().push_input(step);
        }
        // No DC is passed. The third argument is 256, which the swatch-count test pairs with
        // exactly 256 swatches.
        EXPECT_EQ(choose_(nullptr, c.current, 256, 0, 0), c.answer);
    }
}

TEST_F(ColorPicker, ShowsEverySwatchAndTheCurrentNumber)
{
    HWND seen = nullptr;
    std::u16string caption;
    std::u16string number_at_start;
    std::u16string number_after_click;
    int swatches = 0;
    // Every check runs inside one callback while the dialog is alive; results leave by reference.
    // The callback ends with Cancel so that choose_ returns.
    screen().push_input([&](HWND d) {
        seen = d;
        caption = kvwin::window_info(d)->text;
        number_at_start = text_of(d, kNumberText);
        // Probes ids past 255 as well, so an extra swatch would raise the count above 256.
        for (int n = 0; n < 300; ++n) {
            swatches += GetDlgItem(d, kFirstSwatch + n) != nullptr ? 1 : 0;
        }
        click(d, kFirstSwatch + 100);
        number_after_click = text_of(d, kNumberText);
        click(d, IDCANCEL);
    });
    // Cancel after clicking 100 still answers 42, and the dialog handle must no longer be a window
    // afterwards.
    EXPECT_EQ(choose_(nullptr, 42, 256, 0, 0), 42);
    EXPECT_EQ(caption, u"Other Colors");
    EXPECT_EQ(swatches, 256);
    EXPECT_EQ(number_at_start, u"42");
    EXPECT_EQ(number_after_click, u"100");
    EXPECT_FALSE(IsWindow(seen));
}

TEST_F(ColorPicker, TheDialogIsOwnedByTheActiveWindowAndGivesItBack)
{
    // A visible popup created just before the call becomes the active window, which the dialog is
    // expected to take as its owner.
    HWND owner = CreateWindowExW(0, WC_DIALOG, u"Custom Properties", WS_POPUP | WS_VISIBLE, 0, 0, 100, 100, nullptr,
                                 nullptr, nullptr, nullptr);
    ASSERT_NE(owner, nullptr);
    HWND dialog_owner = nullptr;
    bool owner_enabled = true;
    // Read while the dialog is modal: the owner must be disabled then, and enabled again once
    // choose_ returns.
    screen().push_input([&](HWND d) {
        dialog_owner = kvwin::window_info(d)->owner;
        owner_enabled = IsWindowEnabled(owner) != FALSE;
        click(d, kFirstSwatch + 7);
        click(d, IDOK);
    });
    EXPECT_EQ(choose_(nullptr, 1, 256, 0, 0), 7);
    EXPECT_EQ(dialog_owner, owner);
    EXPECT_FALSE(owner_enabled);
    EXPECT_TRUE(IsWindowEnabled(owner));
    DestroyWindow(owner);
}

// The swatches are drawn with their colours, so a picture of the picker shows them; the chosen
// one is framed in black and white, and the sample beside the number shows it too.
TEST_F(ColorPicker, ThePictureShowsTheColours)
{
    // A swatch number with the colour expected at its centre, in COLORREF form as color_at returns
    // it.
    struct Swatch {
        int number;
        COLORREF color;  // the index colour table's entry
    };
    const Swatch swatches[] = {
        {0, 0xFFFFFF}, {1, 0x0000FF}, {7, 0x000000}, {11, 0x7F7FFF}, {21, 0x7F9FFF}, {249, 0x171326}, {250, 0x545454},
    };
    std::optional<kvwin::Image> image;
    std::vector<POINT> centres;
    POINT chosen_corner{}, sample_centre{};
    screen().push_input([&](HWND d) {
        // Swatch 21 is chosen before rendering, so the picture shows its frame and its colour in
        // the sample.
        click(d, kFirstSwatch + 21);
        image = kvwin::render_window(d);
        ASSERT_TRUE(screen().save_png(d, std::string(KV_TEST_OUTPUT_DIR) + "/color_picker.png"));
        // Maps a control's client origin onto the rendered picture, with {-1, -1} when the backend
        // gives no position.
        const auto place = [](HWND control) { return kvwin::client_on_picture(control).value_or(POINT{-1, -1}); };
        for (const Swatch& s : swatches) {
            RECT r{};
            GetClientRect(GetDlgItem(d, kFirstSwatch + s.number), &r);
            const POINT at = place(GetDlgItem(d, kFirstSwatch + s.number));
            // GetClientRect starts at 0,0, so right and bottom are the width and height; half of
            // each added to the origin gives the centre.
            centres.push_back(POINT{at.x + r.right / 2, at.y + r.bottom / 2});
        }
        // The top-left client pixel of the chosen swatch: the frame puts black there and white one
        // pixel in diagonally.
        chosen_corner = place(GetDlgItem(d, kFirstSwatch + 21));
        RECT sample{};
        GetClientRect(GetDlgItem(d, 1302), &sample);
        const POINT at = place(GetDlgItem(d, 1302));
        sample_centre = POINT{at.x + sample.right / 2, at.y + sample.bottom / 2};
        click(d, IDCANCEL);
    });
    EXPECT_EQ(choose_(nullptr, 3, 256, 0, 0), 3);
    ASSERT_TRUE(image);
    const auto pixel = [&](POINT p) { return image->color_at(p.x, p.y); };
    for (std::size_t i = 0; i < std::size(swatches); ++i) {
        EXPECT_EQ(pixel(centres[i]), swatches[i].color) << swatches[i].number;
    }
    EXPECT_EQ(pixel(chosen_corner), RGB(0, 0, 0));
    EXPECT_EQ(pixel(POINT{chosen_corner.x + 1, chosen_corner.y + 1}), RGB(255, 255, 255));
    // The sample shows the chosen swatch 21, the same value as that entry in the table above.
    EXPECT_EQ(pixel(sample_centre), 0x7F9FFFu);
}

// On a palette screen the swatches are drawn with the palette selected in the caller's DC:
// each shows the nearest colour of that palette.
TEST_F(ColorPicker, SwatchesUseTheCallersPalette)
{
    // An 8-bit display makes drawing go through a palette. It is set back to 32 bits before the
    // final assertions.
    ASSERT_TRUE(kvwin::set_display_bits(8));
    // A 6 x 6 x 6 cube at entries 10-225, as the colour lists' palette has it.
    std::vector<std::uint8_t> storage(sizeof(LOGPALETTE) + 255 * sizeof(PALETTEENTRY));
    // LOGPALETTE declares one entry inline, so 255 more were allocated to hold 256.
    auto* log = reinterpret_cast<LOGPALETTE*>(storage.data());
    log->palVersion = 0x300;
    log->palNumEntries = 256;
    // Entries outside the cube are zeroed, so only the cube offers colours other than black.
    for (int i = 0; i < 256; ++i) {
        log->palPalEntry[i] = PALETTEENTRY{0, 0, 0, 0};
    }
    // i is read as three base-6 digits: red i / 36, green i / 6 % 6, blue i % 6, each times 51 to
    // span 0 to 255. For example, i = 215 gives 255,255,255 at entry 225.
    for (int i = 0; i < 216; ++i) {
        log->palPalEntry[10 + i] = PALETTEENTRY{static_cast<BYTE>(i / 36 * 51), static_cast<BYTE>(i / 6 % 6 * 51),
                                                static_cast<BYTE>(i % 6 * 51), PC_NOCOLLAPSE};
    }
    HPALETTE palette = CreatePalette(log);
    ASSERT_NE(palette, nullptr);
    // A memory DC with the palette selected and realized stands for the caller's DC. It reaches
    // the dialog through CDC::FromHandle.
    HDC memory = CreateCompatibleDC(nullptr);
    // The palette selected before is kept so it can be put back before the DC is deleted.
    HGDIOBJ previous = SelectPalette(memory, palette, FALSE);
    RealizePalette(memory);

    std::optional<kvwin::Image> image;
    POINT centre{};
    bool selected = false;
    screen().push_input([&](HWND d) {
        HWND swatch = GetDlgItem(d, kFirstSwatch + 11);  // 0x7F7FFF
        image = kvwin::render_window(d);
        // Scans the operations recorded on the swatch's DC for a selection of exactly this
        // palette.
        for (const auto& r : kvwin::window_records(swatch)) {
            selected = selected || (r.op == kvwin::DcOp::select_palette && r.palette == palette);
        }
        RECT client{};
        GetClientRect(swatch, &client);
        const POINT at = kvwin::client_on_picture(swatch).value_or(POINT{});
        centre = POINT{at.x + client.right / 2, at.y + client.bottom / 2};
        click(d, IDCANCEL);
    });
    EXPECT_EQ(choose_(CDC::FromHandle(memory), 3, 256, 0, 0), 3);
    // Cleanup and the return to 32 bits come before the assertions, so a failed ASSERT cannot
    // leave the 8-bit display or the GDI objects behind.
    SelectPalette(memory, static_cast<HPALETTE>(previous), FALSE);
    DeleteDC(memory);
    DeleteObject(palette);
    kvwin::set_display_bits(32);
    ASSERT_TRUE(image);
    EXPECT_TRUE(selected);
    // Traced: 0x7F7FFF is red 255, green 127, blue 127. The nearest multiples of 51 are 255, 102
    // and 102, because 127 is 25 from 102 but 26 from 153.
    EXPECT_EQ(image->color_at(centre.x, centre.y), RGB(255, 102, 102));
}

// A module of the same name in the current folder is never taken.
TEST(ColorPickerLoading, TheCurrentFolderIsNotSearched)
{
    // mkdtemp fills in the XXXXXX in place, which needs the writable buffer of data().
    std::string folder = ::testing::TempDir() + "kv_color_cwd_XXXXXX";
    ASSERT_NE(mkdtemp(folder.data()), nullptr);
    const std::string decoy = folder + "/color.dll";
    // A file that is not a module, named color.dll, in the folder that becomes current.
    std::FILE* f = std::fopen(decoy.c_str(), "w");
    ASSERT_NE(f, nullptr);
    std::fputs("not a module", f);
    std::fclose(f);
    char previous[4096];
    ASSERT_NE(getcwd(previous, sizeof previous), nullptr);
    ASSERT_EQ(chdir(folder.c_str()), 0);

    // Loads while the decoy folder is current, and reads the loaded path at once, before the
    // folder is removed.
    HMODULE module = LoadLibraryW(u"color.dll");
    WCHAR path[MAX_PATH] = {};
    const DWORD length = module != nullptr ? GetModuleFileNameW(module, path, MAX_PATH) : 0;

    // The working folder and the files are restored before any assertion, so a failure cannot
    // leave the process in the temporary folder.
    ASSERT_EQ(chdir(previous), 0);
    std::remove(decoy.c_str());
    rmdir(folder.c_str());
    ASSERT_NE(module, nullptr);
    const std::string loaded = kvwin::to_utf8(std::u16string(path, length));
    // The path must not lie in the decoy folder and must contain /lib/color.dll.
    EXPECT_EQ(loaded.find(folder), std::string::npos) << loaded;
    EXPECT_NE(loaded.rfind("/lib/color.dll"), std::string::npos) << loaded;
    EXPECT_NE(GetProcAddress(module, "DoColorDialog"), nullptr);
    FreeLibrary(module);
}

}  // namespace
