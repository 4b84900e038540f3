// Calls that the module refuses, with the error code it answers: spoiled records, bad band
// arguments and calls out of order.
#include <gtest/gtest.h>

#include <cctype>
#include <cstdlib>
#include <functional>
#include <ostream>
#include <string>
#include <vector>

#include "module_harness.h"

namespace pm_test {
namespace {

// Answer for a call the module refuses while the job handle is still known: spoiled records, bad
// band arguments and calls out of order all expect it below.
constexpr std::int32_t kViolation = kPrintModuleProcedureViolation;
// Answer when the handle names no live job: before init_job, after a job has ended, or for a
// handle the module never issued.
constexpr std::int32_t kBadHandle = kPrintModuleBadHandle;
// Only a fragment of the refusal text, because the tests look for it with find(). The mode column
// cases below all expect it, whatever column they spoil.
constexpr const char* kNoModeRow = "are no row of the print mode tables";

// Test names from the case names: every character that is not a letter or digit becomes '_'.
template <class Info>
std::string param_name(const Info& info)
{
    // gtest test names may hold only letters, digits and '_'. For example, "density beyond +50 %"
    // becomes "density_beyond__50__" because the spaces, '+' and '%' each turn into one '_'.
    std::string name;
    for (const char* p = info.param.name; *p != '\0'; ++p) {
        // The cast to unsigned char is needed because std::isalnum is undefined for negative char
        // values other than EOF.
        name += std::isalnum(static_cast<unsigned char>(*p)) ? *p : '_';
    }
    return name;
}

// ---- Spoiled InitJob records ------------------------------------------------------------

struct SpoiledJob {
    const char* name;
    // Changes one thing in a freshly built, otherwise good JobRecords before init_job sees it.
    std::function<void(JobRecords&)> spoil;
    const char* reason;  // a piece of the refusal text
};

// gtest calls this to print a parameter, so failure messages show the case name instead of the
// struct's raw bytes.
void PrintTo(const SpoiledJob& c, std::ostream* os)
{
    *os << c.name;
}

class PrintModuleBadInitJob : public ::testing::TestWithParam<SpoiledJob> {
protected:
    // Every case starts with reset_module, so the empty-sink and refusal-text checks below see
    // only this case's calls.
    void SetUp() override { reset_module(); }
};

TEST_P(PrintModuleBadInitJob, BadRecord)
{
    JobRecords records;
    GetParam().spoil(records);
    // The sentinel -77 shows whether init_job wrote a handle. A refused job must leave it
    // untouched.
    std::int32_t job = -77;
    EXPECT_EQ(module().init_job(&job, &records.setup, &records.modules), kViolation);
    EXPECT_EQ(job, -77) << "no handle for a refused job";
    // A refused init_job must not have written anything through the write callback.
    EXPECT_TRUE(sink().bytes.empty());
    // The case's reason only has to appear somewhere in the refusal text. On a mismatch, the whole
    // text is printed.
    EXPECT_NE(std::string(module().last_refusal()).find(GetParam().reason), std::string::npos)
        << module().last_refusal();
}

// Replaces one of JobRecords' string members through the member pointer, then calls set_folder
// with the unchanged folder. The record fields hold C string pointers (other cases null them
// directly), and the text cases below depend on this call to bring those fields in line with the
// new string.
void set_text(std::string JobRecords::*text, std::string value, JobRecords& r)
{
    r.*text = std::move(value);
    r.set_folder(r.folder);
}

// Each case spoils a single field of a good default job. The cases' own comments and expected
// texts imply the default is the 360 dpi colour row.
const SpoiledJob kSpoiledJobs[] = {
    {"setup version 7", [](JobRecords& r) { r.setup.version = 7; }, "JobSetupRecord.version is 7"},
    {"quality version 2", [](JobRecords& r) { r.quality.version = 2; }, "QualityRecord.version is 2"},
    {"identity version 4", [](JobRecords& r) { r.identity.version = 4; }, "JobIdentityRecord.version is 4"},
    {"fixed_ffff 0xFFFE", [](JobRecords& r) { r.setup.fixed_ffff = 0xFFFE; }, "fixed_ffff"},
    {"fixed_1759 0", [](JobRecords& r) { r.quality.fixed_1759 = 0; }, "fixed_1759"},
    {"media code unknown", [](JobRecords& r) { r.setup.media_code = 0x200; }, "media_code 0x200"},
    {"resolution 600", [](JobRecords& r) { r.setup.mode_col4 = r.setup.mode_col5 = 600; }, kNoModeRow},
    {"x and y resolution differ", [](JobRecords& r) { r.setup.mode_col5 = 720; }, kNoModeRow},
    {"mode flags unknown", [](JobRecords& r) { r.setup.mode_flags = 0x802; }, "0x802 2) are no row"},
    // Columns that each occur in some row, but not together in one.
    {"media code of another row",
     [](JobRecords& r) {
         // Both media_code and mode_flags are changed, so each matches some row while no single
         // row holds the pair.
         r.setup.media_code = 0x131;
         r.setup.mode_flags = 0x803;
     },
     kNoModeRow},
    {"720 dpi columns with a 360 dpi row", [](JobRecords& r) { r.setup.mode_col4 = r.setup.mode_col5 = 720; },
     kNoModeRow},
    {"flag word of the 720 dpi row", [](JobRecords& r) { r.setup.mode_flags = 0x801; }, kNoModeRow},
    {"column 7 of another row", [](JobRecords& r) { r.setup.mode_col7 = 1440; }, kNoModeRow},
    {"reserved_128 set", [](JobRecords& r) { r.setup.reserved_128 = 1; }, "reserved_128"},
    {"image width 0 (geometry left unset)", [](JobRecords& r) { r.setup.image_width = r.setup.printable_width = 0; },
     "image_width is 0"},
    // The widest paper of the media size lists: ANSI E roll borderless landscape, 15924 dots.
    {"image wider than the printer", [](JobRecords& r) { r.setup.image_width = r.setup.printable_width = 15925; },
     "image_width is 15925"},
    {"printable and image width differ", [](JobRecords& r) { r.setup.printable_width = 6; }, "printable_width"},
    {"page flags of another kind", [](JobRecords& r) { r.setup.page_flags = 0x80000010; }, "page_flags"},
    {"page kind unknown", [](JobRecords& r) { r.setup.page_kind = 5; }, "page_kind 5"},
    {"paper id unknown", [](JobRecords& r) { r.setup.paper_id = 7; }, "paper_id 7"},
    {"margin_2 not 42 at 360 dpi", [](JobRecords& r) { r.setup.margin_2 = 84; }, "margin_2"},
    {"borderless without source option",
     [](JobRecords& r) {
         // Borderless mode needs the source option record, so it is made borderless first and then
         // loses that record.
         r.make_borderless();
         r.setup.source_option = nullptr;
     },
     "source_option is null"},
    {"source option off borderless",
     [](JobRecords& r) {
         // A source option record is attached while the job is not borderless, so it is refused
         // with "not borderless".
         r.source_option = {kSourceOptionWord, 0, 0};
         r.setup.source_option = &r.source_option;
     },
     "not borderless"},
    {"source option word wrong",
     [](JobRecords& r) {
         r.make_borderless();
         // The job is borderless and the record is attached, but its option word is not the
         // expected one.
         r.source_option.option_word = 0x00010002;
     },
     "option_word"},
    {"quality record missing", [](JobRecords& r) { r.setup.quality = nullptr; }, "quality is null"},
    {"identity record missing", [](JobRecords& r) { r.setup.identity = nullptr; }, "identity is null"},
    {"density beyond +50 %", [](JobRecords& r) { r.quality.density_factor = 1537; }, "density_factor is 1537"},
    {"feed offset -71", [](JobRecords& r) { r.quality.feed_offset = static_cast<std::uint16_t>(-71); },
     "feed_offset is -71"},
    {"drying time 51", [](JobRecords& r) { r.quality.pass_delay = 51; }, "pass_delay is 51"},
    {"paper thickness 0", [](JobRecords& r) { r.quality.paper_thickness = 0; }, "paper_thickness is 0"},
    {"suction left unwritten", [](JobRecords& r) { r.quality.suction_percent = 0; }, "suction_percent is 0"},
    {"platen gap 5", [](JobRecords& r) { r.quality.platen_gap = 5; }, "platen_gap is 5"},
    {"back tension 4", [](JobRecords& r) { r.quality.back_tension = 4; }, "back_tension is 4"},
    {"user name length wrong", [](JobRecords& r) { r.identity.user_name_length = 3; }, "user_name_length is 3"},
    {"user name of 63 bytes", [](JobRecords& r) { set_text(&JobRecords::user_name, std::string(63, 'u'), r); },
     "user_name is longer than 62"},
    {"job name of 127 bytes", [](JobRecords& r) { set_text(&JobRecords::job_name, std::string(127, 'j'), r); },
     "job_name is longer than 126"},
    {"computer name of 33 bytes", [](JobRecords& r) { set_text(&JobRecords::computer_name, std::string(33, 'c'), r); },
     "computer_name is longer than 32"},
    {"job name missing", [](JobRecords& r) { r.identity.job_name = nullptr; }, "job_name is null"},
    {"driver id text", [](JobRecords& r) { r.identity.driver_id = "ZANTO KDX 1.01"; },
     "driver_id is \"ZANTO KDX 1.01\""},
    {"operating system text", [](JobRecords& r) { set_text(&JobRecords::os_text, "Linux", r); }, "os_text"},
    {"module path names another file",
     [](JobRecords& r) {
         // setup.module_path is re-pointed at the new string's buffer. The expected refusal names
         // the file the module wants.
         r.module_path = r.folder + "Z_PNK205.DLL";
         r.setup.module_path = r.module_path.c_str();
     },
     "does not name Z_PNK204.DLL"},
    {"module folder does not exist", [](JobRecords& r) { r.set_folder("/nonexistent/drv\\"); }, "does not exist"},
    {"siblings exchanged",
     [](JobRecords& r) {
         // After the swap, both modules fields are re-pointed from the swapped strings instead of
         // keeping the earlier c_str() pointers.
         std::swap(r.first_path, r.second_path);
         r.modules.first_module_path = r.first_path.c_str();
         r.modules.second_module_path = r.second_path.c_str();
     },
     "does not name Z_PRB266.DLL"},
    {"sibling in another folder",
     [](JobRecords& r) {
         // The path reaches the file through a "../drv/" detour, and the module refuses it as
         // being outside the module folder.
         r.second_path = drv_dir() + "../drv/" + kSecondSiblingFileA;
         r.modules.second_module_path = r.second_path.c_str();
     },
     "not in the module folder"},
    {"path list count 2", [](JobRecords& r) { r.modules.path_list_count = 2; }, "path_list_count is 2"},
    {"path list not ended by null", [](JobRecords& r) { r.path_list[1] = r.first_path.c_str(); },
     "module_path_list[1]"},
    {"path list names another folder",
     [](JobRecords& r) {
         // list_path keeps the string alive, because path_list stores only its c_str() pointer.
         r.list_path = "/tmp/";
         r.path_list[0] = r.list_path.c_str();
     },
     "is not the module folder"},
    {"colour 10 mode without color10_word 0",
     [](JobRecords& r) {
         // make_color10 switches the job to colour 10 mode, which expects color10_word 0; 5 breaks
         // that.
         r.make_color10();
         r.identity.color10_word = 5;
     },
     "color10_word"},
    {"no write callback", [](JobRecords& r) { r.modules.write_callback = nullptr; }, "write_callback is null"},
};

INSTANTIATE_TEST_SUITE_P(Records, PrintModuleBadInitJob, ::testing::ValuesIn(kSpoiledJobs),
                         [](const auto& info) { return param_name(info); });

TEST(PrintModuleArguments, NullArgumentsAreRefused)
{
    reset_module();
    JobRecords records;
    std::int32_t job = 0;
    // Each of the three pointer arguments is nulled in turn, and every one is refused with
    // kViolation.
    EXPECT_EQ(module().init_job(nullptr, &records.setup, &records.modules), kViolation);
    EXPECT_EQ(module().init_job(&job, nullptr, &records.modules), kViolation);
    EXPECT_EQ(module().init_job(&job, &records.setup, nullptr), kViolation);
}

// ---- Spoiled colour records -------------------------------------------------------------

struct SpoiledColor {
    const char* name;
    std::function<void(JobRecords&)> spoil;
};

void PrintTo(const SpoiledColor& c, std::ostream* os)
{
    *os << c.name;
}

class PrintModuleBadInitPage : public ::testing::TestWithParam<SpoiledColor> {
protected:
    void SetUp() override { reset_module(); }
};

TEST_P(PrintModuleBadInitPage, BadColorRecord)
{
    JobRecords records;
    std::int32_t job = 0;
    // The job is opened with good records first, so only the colour record spoiled afterwards can
    // cause the refusal.
    ASSERT_EQ(module().init_job(&job, &records.setup, &records.modules), 0);
    GetParam().spoil(records);
    // The sink size is taken before the call, so the check can prove that a refused init_page
    // writes no bytes.
    const std::size_t before = sink().bytes.size();
    EXPECT_EQ(module().init_page(job, &records.color), kViolation) << module().last_refusal();
    EXPECT_EQ(sink().bytes.size(), before);
    // The job is still usable with a good record.
    JobRecords good;
    EXPECT_EQ(module().init_page(job, &good.color), 0) << module().last_refusal();
    // Terminating the page and destroying the job must both succeed, so the job ends cleanly after
    // the refusal.
    EXPECT_EQ(module().terminate_page(job), 0);
    EXPECT_EQ(module().destroy_job(job), 0);
}

// Records that break a field rule come first; the last two are well formed but clash with the
// job's row.
const SpoiledColor kSpoiledColors[] = {
    {"version 2", [](JobRecords& r) { r.color.version = 2; }},
    {"colour value 5", [](JobRecords& r) { r.color.color_value = 5; }},
    {"fixed_3 is 4", [](JobRecords& r) { r.color.fixed_3 = 4; }},
    {"reserved_44 set", [](JobRecords& r) { r.color.reserved_44 = 9; }},
    {"gamma 200", [](JobRecords& r) { r.color.gamma_value = 200; }},
    {"gamma 0 in colour", [](JobRecords& r) { r.color.gamma_value = 0; }},
    {"grey without mono gamma record",
     [](JobRecords& r) {
         // make_grey and then nulling mono_gamma leaves a grey record without the mono gamma
         // record it needs.
         r.make_grey();
         r.color.mono_gamma = nullptr;
     }},
    {"grey with a gamma",
     [](JobRecords& r) {
         r.make_grey();
         r.color.gamma_value = 180;
     }},
    {"mono gamma record in colour",
     [](JobRecords& r) {
         // Grey setup with a colour value and a colour gamma, so a mono gamma record sits in a
         // colour record.
         r.make_grey();
         r.color.color_value = 2;
         r.color.gamma_value = 220;
     }},
    {"mono gamma value 190",
     [](JobRecords& r) {
         r.make_grey();
         r.mono_gamma.mono_gamma_value = 190;
     }},
    {"mono gamma first word 0",
     [](JobRecords& r) {
         r.make_grey();
         r.mono_gamma.fixed_1 = 0;
     }},
    // Well-formed colour records that do not belong to the job's colour row (table A row 0).
    {"grey on a colour row", [](JobRecords& r) { r.make_grey(); }},
    {"black on a colour row", [](JobRecords& r) { r.make_black(); }},
};

// A monochrome row takes only its own column 10 as the colour value.
TEST(PrintModuleColorMode, MonochromeRowsTakeTheirOwnColourValue)
{
    struct Case {
        const char* name;
        Mode mode;
        // Member function that turns the record's colour record into black, grey or colour before
        // init_page.
        void (JobRecords::*make)();
        std::int32_t answer;
    };
    const Case cases[] = {
        {"black on table B row 0", kMatteMono360, &JobRecords::make_black, 0},
        {"grey on table B row 0 (column 10 is 4)", kMatteMono360, &JobRecords::make_grey, kViolation},
        {"grey on table D row 4", kPhotoMono360, &JobRecords::make_grey, 0},
        {"black on table D row 4 (column 10 is 7)", kPhotoMono360, &JobRecords::make_black, kViolation},
        {"colour on a monochrome row", kPhotoMono360, &JobRecords::make_color, kViolation},
        {"colour on a colour row", kMatteColor720Paper1, &JobRecords::make_color, 0},
    };
    // Each case resets the module and builds records for its own mode. The job must open, so only
    // init_page's answer is tested.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        reset_module();
        JobRecords records(c.mode);
        (records.*c.make)();
        std::int32_t job = 0;
        ASSERT_EQ(module().init_job(&job, &records.setup, &records.modules), 0) << module().last_refusal();
        EXPECT_EQ(module().init_page(job, &records.color), c.answer) << module().last_refusal();
        // A wrong colour for the row must be refused with this particular text, not with some
        // other field error.
        if (c.answer != 0) {
            EXPECT_NE(std::string(module().last_refusal()).find("does not belong to the job's print mode rows"),
                      std::string::npos)
                << module().last_refusal();
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Records, PrintModuleBadInitPage, ::testing::ValuesIn(kSpoiledColors),
                         [](const auto& info) { return param_name(info); });

// ---- Bad bands --------------------------------------------------------------------------

struct BandArgs {
    // Two rows of 7 dots at 4 bytes a dot gives 56 bytes, every byte 0x40.
    std::vector<std::uint8_t> pixels = std::vector<std::uint8_t>(2 * 7 * 4, 0x40);
    // Rectangles are left, top, right, bottom, as the destination built in the call-order test
    // shows. This one is 7 wide and 2 rows high at the origin.
    BandRect source{0, 0, 7, 2};
    BandRect destination{0, 0, 7, 2};
    // Stride 28 is one row of 7 dots. bits starts null and is pointed at pixels only after
    // construction, because a pointer into the member vector would dangle in a copy.
    BandBitmap bitmap{7 * 4, nullptr};
    // Passed as band_out's fourth argument, which must be 0.
    std::int32_t zero = 0;
    BandReserved reserved{};
    // When set, band_out receives a null source rectangle instead of &source.
    bool null_source = false;
};

struct BadBand {
    const char* name;
    std::function<void(BandArgs&)> spoil;
};

void PrintTo(const BadBand& c, std::ostream* os)
{
    *os << c.name;
}

class PrintModuleBadBand : public ::testing::TestWithParam<BadBand> {
protected:
    void SetUp() override { reset_module(); }
};

TEST_P(PrintModuleBadBand, BadBand)
{
    JobRecords records;  // 7 x 5 dots
    std::int32_t job = 0;
    ASSERT_EQ(module().init_job(&job, &records.setup, &records.modules), 0);
    ASSERT_EQ(module().init_page(job, &records.color), 0);
    BandArgs band;
    // This is where bits is pointed at this BandArgs' own pixels, before the case spoils anything.
    band.bitmap.bits = band.pixels.data();
    GetParam().spoil(band);
    EXPECT_EQ(module().band_out(job, band.null_source ? nullptr : &band.source, &band.bitmap, band.zero,
                                &band.destination, &band.reserved),
              kViolation);
    // Nothing was taken: the page goes on from row 0 with a good band.
    BandArgs good;
    good.bitmap.bits = good.pixels.data();
    EXPECT_EQ(module().band_out(job, &good.source, &good.bitmap, 0, &good.destination, &good.reserved), 0)
        << module().last_refusal();
    EXPECT_EQ(module().terminate_page(job), 0);
    EXPECT_EQ(module().destroy_job(job), 0);
}

const BadBand kBadBands[] = {
    {"three rows",
     [](BandArgs& b) {
         // Both rectangles grow to 3 rows together, so the refusal comes from the row count
         // itself, not from a size mismatch.
         b.source.bottom = 3;
         b.destination.bottom = 3;
     }},
    {"no rows",
     [](BandArgs& b) {
         b.source.bottom = 0;
         b.destination.bottom = 0;
     }},
    {"source not at the origin", [](BandArgs& b) { b.source.left = 1; }},
    {"source top not 0",
     [](BandArgs& b) {
         // Height stays 2, but the source no longer starts at row 0.
         b.source.top = 1;
         b.source.bottom = 3;
     }},
    {"zero width",
     [](BandArgs& b) {
         b.source.right = 0;
         b.destination.right = 0;
     }},
    {"destination skips a row",
     [](BandArgs& b) {
         // The first band of the page must land on row 0, so a band at row 1 skips a row.
         b.destination.top = 1;
         b.destination.bottom = 3;
     }},
    {"destination narrower than source", [](BandArgs& b) { b.destination.right = 6; }},
    {"destination taller than source", [](BandArgs& b) { b.source.bottom = 1; }},
    {"destination left 2",
     [](BandArgs& b) {
         // Width stays 7, but the band is moved 2 dots to the right.
         b.destination.left = 2;
         b.destination.right = 9;
     }},
    {"stride shorter than a row", [](BandArgs& b) { b.bitmap.stride = 7 * 4 - 4; }},
    {"stride not a multiple of 4", [](BandArgs& b) { b.bitmap.stride = 7 * 4 + 2; }},
    {"no pixels", [](BandArgs& b) { b.bitmap.bits = nullptr; }},
    {"fourth argument not 0", [](BandArgs& b) { b.zero = 1; }},
    {"reserved set", [](BandArgs& b) { b.reserved.reserved_4 = 1; }},
    {"source rectangle missing", [](BandArgs& b) { b.null_source = true; }},
};

INSTANTIATE_TEST_SUITE_P(Bands, PrintModuleBadBand, ::testing::ValuesIn(kBadBands),
                         [](const auto& info) { return param_name(info); });

// ---- Calls out of order -----------------------------------------------------------------

enum class Op { Job, Page, Band, Term, TermEx, Reset, Destroy, StaleHandle };
// One call in a sequence, with the answer expected from it. Every step runs on the same job
// variable.
struct Step {
    Op op;
    std::int32_t answer;
    std::int32_t band_top = -1;  // Band: destination top; -1 = the next row in sequence
    // Default band width 7 matches the 7-dot width of the records built in the test.
    std::int32_t band_width = 7;
};
struct Sequence {
    const char* name;
    std::vector<Step> steps;
};

void PrintTo(const Sequence& c, std::ostream* os)
{
    *os << c.name;
}

class PrintModuleCallOrder : public ::testing::TestWithParam<Sequence> {
protected:
    void SetUp() override { reset_module(); }
};

TEST_P(PrintModuleCallOrder, Answers)
{
    JobRecords records(kMatteColor360, 7, 9);
    std::int32_t job = 0;
    // Where the next default band starts. It moves on by 2 only when a band is accepted, and
    // reset_job puts it back to 0.
    std::int32_t next_row = 0;
    // Two rows of 9 dots at 4 bytes gives 72 bytes, enough for any band width up to 9 at stride
    // width*4.
    std::vector<std::uint8_t> pixels(2 * 9 * 4, 0x80);
    int index = 0;
    for (const Step& step : GetParam().steps) {
        SCOPED_TRACE("step " + std::to_string(index++));
        // Starts at 0 so a StaleHandle step, which makes no module call, compares 0 with its
        // expected 0.
        std::int32_t answer = 0;
        switch (step.op) {
        case Op::Job: answer = module().init_job(&job, &records.setup, &records.modules); break;
        case Op::Page: answer = module().init_page(job, &records.color); break;
        case Op::Band: {
            const std::int32_t top = step.band_top >= 0 ? step.band_top : next_row;
            BandRect source{0, 0, step.band_width, 2};
            BandRect destination{0, top, step.band_width, top + 2};
            BandBitmap bitmap{step.band_width * 4, pixels.data()};
            BandReserved reserved{};
            answer = module().band_out(job, &source, &bitmap, 0, &destination, &reserved);
            // A refused band leaves next_row as it was. In "band width changes", the width-6 band
            // is refused and the next default band still goes to row 2.
            if (answer == 0)
                next_row = top + 2;
            break;
        }
        case Op::Term: answer = module().terminate_page(job); break;
        case Op::TermEx: answer = module().terminate_page_ex(job); break;
        case Op::Reset:
            answer = module().reset_job(job);
            next_row = 0;
            break;
        case Op::Destroy: answer = module().destroy_job(job); break;
        // Shifts the handle by 1000 without a module call, so later calls use a handle the module
        // never issued.
        case Op::StaleHandle: job = job + 1000; break;
        }
        EXPECT_EQ(answer, step.answer) << module().last_refusal();
    }
}

const Sequence kSequences[] = {
    {"InitPage without a job", {{Op::Page, kBadHandle}}},
    {"BandOut without a job", {{Op::Band, kBadHandle}}},
    {"TerminatePage without a job", {{Op::Term, kBadHandle}}},
    {"DestroyJob without a job", {{Op::Destroy, kBadHandle}}},
    {"ResetJob without a job", {{Op::Reset, kBadHandle}}},
    {"BandOut before InitPage", {{Op::Job, 0}, {Op::Band, kViolation}, {Op::Page, 0}, {Op::Band, 0}}},
    {"TerminatePage before InitPage", {{Op::Job, 0}, {Op::Term, kViolation}, {Op::TermEx, kViolation}}},
    {"InitPage twice", {{Op::Job, 0}, {Op::Page, 0}, {Op::Page, kViolation}}},
    {"BandOut after TerminatePage",
     {{Op::Job, 0}, {Op::Page, 0}, {Op::Band, 0}, {Op::Term, 0}, {Op::Band, kViolation}}},
    {"TerminatePage twice", {{Op::Job, 0}, {Op::Page, 0}, {Op::Term, 0}, {Op::Term, kViolation}, {Op::Destroy, 0}}},
    {"InitPage after TerminatePage", {{Op::Job, 0}, {Op::Page, 0}, {Op::Term, 0}, {Op::Page, kViolation}}},
    {"DestroyJob with the page open ends the job",
     {{Op::Job, 0}, {Op::Page, 0}, {Op::Destroy, kViolation}, {Op::Term, kBadHandle}, {Op::Destroy, kBadHandle}}},
    {"DestroyJob twice", {{Op::Job, 0}, {Op::Page, 0}, {Op::Term, 0}, {Op::Destroy, 0}, {Op::Destroy, kBadHandle}}},
    // The records' call order has a page in every job: DestroyJob without one is refused,
    // and the job ends all the same.
    {"DestroyJob without a page ends the job", {{Op::Job, 0}, {Op::Destroy, kViolation}, {Op::Page, kBadHandle}}},
    {"DestroyJob after a reset page", {{Op::Job, 0}, {Op::Page, 0}, {Op::Reset, 0}, {Op::Destroy, 0}}},
    {"a stale handle", {{Op::Job, 0}, {Op::StaleHandle, 0}, {Op::Page, kBadHandle}}},
    {"bands overlap", {{Op::Job, 0}, {Op::Page, 0}, {Op::Band, 0}, {Op::Band, kViolation, 0}, {Op::Band, 0, 2}}},
    {"bands leave a gap", {{Op::Job, 0}, {Op::Page, 0}, {Op::Band, 0}, {Op::Band, kViolation, 4}}},
    {"band width changes", {{Op::Job, 0}, {Op::Page, 0}, {Op::Band, 0}, {Op::Band, kViolation, -1, 6}, {Op::Band, 0}}},
    {"bands after the page's height are accepted",
     {{Op::Job, 0},
      {Op::Page, 0},
      {Op::Band, 0},
      {Op::Band, 0},
      {Op::Band, 0},
      {Op::Band, 0},
      {Op::Band, 0},
      {Op::Band, 0},
      {Op::Term, 0},
      {Op::Destroy, 0}}},
};

INSTANTIATE_TEST_SUITE_P(Calls, PrintModuleCallOrder, ::testing::ValuesIn(kSequences),
                         [](const auto& info) { return param_name(info); });

TEST(PrintModuleCallback, AnAnswerOtherThanOneIsASpoolerError)
{
    reset_module();
    JobRecords records;
    // With answer 0, the write callback answers something other than 1. init_job then fails with
    // kPrintModuleSpoolerError and leaves the -1 sentinel in job.
    sink().answer = 0;
    std::int32_t job = -1;
    EXPECT_EQ(module().init_job(&job, &records.setup, &records.modules), kPrintModuleSpoolerError);
    EXPECT_EQ(job, -1);
    // Set back to 1 at the end. A failed EXPECT_EQ does not return early, so this line runs
    // whether or not the checks passed.
    sink().answer = 1;
}

}  // namespace
}  // namespace pm_test
