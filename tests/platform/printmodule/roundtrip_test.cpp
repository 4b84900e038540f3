// Whole jobs through the entry points: the printer data decodes with libcups to the rows that
// were sent, with the job's settings in the page header.
#include <gtest/gtest.h>

#include <dlfcn.h>

#include <cstdlib>
#include <string>

#include "module_harness.h"

namespace pm_test {
namespace {

// Fixture for whole-job tests. Each test needs a loaded module and starts from the state that
// reset_module leaves.
class PrintModuleJob : public ::testing::Test {
protected:
    void SetUp() override
    {
        // An assertion failing in SetUp stops the test before its body runs, so no entry point is
        // called through a null handle.
        ASSERT_NE(module().handle, nullptr);
        // Resetting before each test keeps scripts, counters and sink bytes from an earlier test
        // out of this test's exact byte-size and call-count expectations.
        reset_module();
    }
};

// Integer grey value of an RGB pixel, using weights 30, 59 and 11 that sum to 100, with the
// division truncating. For example, (200, 100, 50) gives (6000 + 5900 + 550) / 100 = 124. The
// monochrome tests use it as the expected decoded value.
std::uint8_t luma(const std::uint8_t* p)
{
    // The largest possible sum is 255 * 100 = 25500, so the quotient stays within 0..255 and the
    // cast cannot wrap.
    return static_cast<std::uint8_t>((30 * p[0] + 59 * p[1] + 11 * p[2]) / 100);
}

// A 7 x 5 random colour page must come back byte for byte as one 8-bit-per-channel sRGB raster
// page.
TEST_F(PrintModuleJob, ColourPageDecodesToTheSentRows)
{
    // The records give the same 7 x 5 size as the page sent, so nothing is padded or left out.
    JobRecords records(kMatteColor360, 7, 5);
    const Page page = random_page(7, 5, 1);
    run_job(records, page);

    const Decoded d = decode(sink().bytes);
    ASSERT_TRUE(d.ok);
    EXPECT_EQ(d.pages, 1u);
    EXPECT_STREQ(d.header.MediaClass, "PwgRaster");
    EXPECT_EQ(d.header.cupsColorSpace, CUPS_CSPACE_SRGB);
    EXPECT_EQ(d.header.cupsBitsPerColor, 8u);
    EXPECT_EQ(d.header.cupsBitsPerPixel, 24u);
    ASSERT_EQ(d.header.cupsWidth, 7u);
    ASSERT_EQ(d.rows.size(), 5u);
    // The source pixels take 4 bytes each and the decoded pixels 3, so the fourth source byte is
    // not carried. Channel c of pixel x sits at 4x + c in the page and at 3x + c in the decoded
    // row. For example, pixel 2 green is page byte 9 and decoded byte 7.
    for (int y = 0; y < 5; ++y) {
        for (int x = 0; x < 7; ++x) {
            for (int c = 0; c < 3; ++c) {
                ASSERT_EQ(d.rows[y][3 * x + c], page.row(y)[4 * x + c])
                    << "row " << y << " pixel " << x << " channel " << c;
            }
        }
    }
}

// The same page goes through both one-channel outputs. Grey keeps the luma value, and black stores
// it inverted.
TEST_F(PrintModuleJob, MonochromePagesAreGreyOrBlackAsTheColourRecordSays)
{
    const Page page = random_page(6, 3, 2);
    // Each case names the member function that switches the records to its output, the mode the
    // records start from, and the colour space expected in the header.
    struct Case {
        const char* name;
        void (JobRecords::*make)();
        const Mode& mode;
        cups_cspace_t space;
        bool ink;  // black: values are ink amounts (255 - grey)
    };
    const Case cases[] = {
        {"grey (flagged paper, colour value 7)", &JobRecords::make_grey, kPhotoMono360, CUPS_CSPACE_SW, false},
        {"black (colour value 4)", &JobRecords::make_black, kMatteMono360, CUPS_CSPACE_K, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Clearing the sink between cases keeps the first job's bytes out of the second decode.
        sink().clear();
        JobRecords records(c.mode, 6, 3);
        (records.*c.make)();
        run_job(records, page);
        const Decoded d = decode(sink().bytes);
        ASSERT_TRUE(d.ok);
        EXPECT_EQ(d.header.cupsColorSpace, c.space);
        EXPECT_EQ(d.header.cupsNumColors, 1u);
        EXPECT_EQ(d.header.cupsBitsPerPixel, 8u);
        ASSERT_EQ(d.rows.size(), 3u);
        for (int y = 0; y < 3; ++y) {
            for (int x = 0; x < 6; ++x) {
                const std::uint8_t grey = luma(page.row(y) + 4 * x);
                // For example, a pixel with luma 124 must decode as 124 in grey and as 131 in
                // black.
                ASSERT_EQ(d.rows[y][x], c.ink ? 255 - grey : grey) << "row " << y << " pixel " << x;
            }
        }
    }
}

// When R = G = B = v, luma is (30v + 59v + 11v) / 100 = v exactly. So these pixels must decode to
// their own value, with no rounding loss, e.g. 17 stays 17.
TEST_F(PrintModuleJob, GreyPixelsKeepTheirValue)
{
    JobRecords records(kPhotoMono360, 4, 1);
    records.make_grey();
    Page page;
    page.width = 4;
    page.rows = 1;
    // There are four pixels of 4 bytes each, and the fourth byte of each is 0. The expected row is
    // the first channel of each pixel.
    page.pixels = {0, 0, 0, 0, 255, 255, 255, 0, 17, 17, 17, 0, 200, 200, 200, 0};
    run_job(records, page);
    const Decoded d = decode(sink().bytes);
    ASSERT_TRUE(d.ok);
    EXPECT_EQ(d.rows[0], (std::vector<std::uint8_t>{0, 255, 17, 200}));
}

// Values set in the records must reach the page header's resolution, size and text fields. The
// text fields are compared verbatim, so any change in how the module formats them must be matched
// here.
TEST_F(PrintModuleJob, PageHeaderCarriesTheJobSettings)
{
    JobRecords records(kMatteColor720Paper1, 10, 4);
    // Bit value 4 is ORed in, so the mode's other flag bits are kept.
    records.setup.mode_flags |= 4;  // bidirectional printing
    records.setup.paper_width = 5952;
    records.setup.paper_height = 8418;
    records.quality.density_factor = 686;
    // 0xFFFB is the 16-bit two's complement of -5, which the header prints as feed=-5.
    records.quality.feed_offset = 0xFFFB;
    records.quality.pass_delay = 50;
    records.quality.paper_thickness = 15;
    records.quality.suction_percent = 34;
    records.quality.platen_gap = 4;
    records.quality.back_tension = 3;
    run_job(records, random_page(10, 4, 3));

    const Decoded d = decode(sink().bytes);
    ASSERT_TRUE(d.ok);
    EXPECT_EQ(d.header.HWResolution[0], 720u);
    EXPECT_EQ(d.header.HWResolution[1], 720u);
    EXPECT_EQ(d.header.PageSize[0], 595u);  // 5952 dots at 720 dpi
    // Points are dots * 72 / 720 = dots / 10. 5952 gives 595.2, expected as 595, and 8418 gives
    // 841.8, expected as 842, so the conversion rounds to the nearest point.
    EXPECT_EQ(d.header.PageSize[1], 842u);
    EXPECT_EQ(d.header.cupsWidth, 10u);
    EXPECT_EQ(d.header.cupsHeight, 4u);
    EXPECT_STREQ(d.header.MediaType, "media=0x131 paper=256 kind=530");
    EXPECT_STREQ(d.header.OutputType, "c1=7 c2=16 c3=16 c4=720 c5=720 c6=720 c7=720 c8=0x805 c9=2");
    EXPECT_STREQ(d.header.MediaColor, "dens=686 feed=-5 dry=50 thick=15 suct=34 gap=4 tens=3");
    EXPECT_STREQ(d.header.cupsRenderingIntent, "color=2 gamma=220 mono-gamma=0");
    // The size in millimetres is dots / 720 * 25.4. 5952 gives 209.973, and 8418 gives 296.968,
    // both shown to two decimals.
    EXPECT_STREQ(d.header.cupsPageSizeName, "custom_zanto-paper-256_209.97x296.97mm");
}

// The mono gamma set in the records appears in the rendering-intent text. Grey output reports
// colour 7 and colour gamma 0.
TEST_F(PrintModuleJob, MonoGammaIsInTheHeader)
{
    JobRecords records(kPhotoMono360, 3, 2);
    records.make_grey();
    records.mono_gamma.mono_gamma_value = 240;
    run_job(records, random_page(3, 2, 4));
    const Decoded d = decode(sink().bytes);
    ASSERT_TRUE(d.ok);
    EXPECT_STREQ(d.header.cupsRenderingIntent, "color=7 gamma=0 mono-gamma=240");
    EXPECT_STREQ(d.header.MediaType, "media=0x16b paper=256 kind=530");
}

TEST_F(PrintModuleJob, ShortPagesArePaddedWithPaperAndBandsFitTheImageWidth)
{
    // A page of 6 x 8 dots: the first three rows come as bands 4 pixels wide, the rest is padding.
    JobRecords records(kMatteColor360, 6, 8);
    // The page sent is 4 x 3, narrower and shorter than the 6 x 8 page in the records.
    const Page narrow = random_page(4, 3, 5);
    std::int32_t job = 0;
    // The entry points are called one by one so that the band sending is seen on its own. On
    // failure, the refusal text is printed beside the code.
    ASSERT_EQ(module().init_job(&job, &records.setup, &records.modules), 0) << module().last_refusal();
    ASSERT_EQ(module().init_page(job, &records.color), 0);
    ASSERT_EQ(send_page(job, narrow), 0) << module().last_refusal();
    ASSERT_EQ(module().terminate_page(job), 0);
    ASSERT_EQ(module().destroy_job(job), 0);

    const Decoded d = decode(sink().bytes);
    ASSERT_TRUE(d.ok);
    ASSERT_EQ(d.rows.size(), 8u);
    for (int y = 0; y < 8; ++y) {
        for (int x = 0; x < 6; ++x) {
            for (int c = 0; c < 3; ++c) {
                // Every cell outside the drawn 4 x 3 area must be 255 in all three channels. For
                // example, pixel 4 of row 0 and all of row 5 expect 255.
                const int expected = y < 3 && x < 4 ? narrow.row(y)[4 * x + c] : 255;
                ASSERT_EQ(d.rows[y][3 * x + c], expected) << "row " << y << " pixel " << x;
            }
        }
    }
}

// A 9 x 5 page is sent to a 5 x 3 page. Each band is cut to its leftmost 5 pixels, and rows 3 and
// 4 are dropped.
TEST_F(PrintModuleJob, WiderBandsAreCutAndRowsBelowThePageAreLeftOut)
{
    JobRecords records(kMatteColor360, 5, 3);
    const Page wide = random_page(9, 5, 6);
    std::int32_t job = 0;
    ASSERT_EQ(module().init_job(&job, &records.setup, &records.modules), 0);
    ASSERT_EQ(module().init_page(job, &records.color), 0);
    ASSERT_EQ(send_page(job, wide, 12), 0) << module().last_refusal();
    ASSERT_EQ(module().terminate_page(job), 0);
    ASSERT_EQ(module().destroy_job(job), 0);

    const Decoded d = decode(sink().bytes);
    ASSERT_TRUE(d.ok);
    // Only 3 of the 5 rows sent survive. Each kept pixel equals the wide page's pixel at the same
    // x, so the cut keeps the left edge.
    ASSERT_EQ(d.rows.size(), 3u);
    for (int y = 0; y < 3; ++y) {
        for (int x = 0; x < 5; ++x) {
            for (int c = 0; c < 3; ++c)
                ASSERT_EQ(d.rows[y][3 * x + c], wide.row(y)[4 * x + c]);
        }
    }
}

TEST_F(PrintModuleJob, DataStreamsPerCall)
{
    // The stream's sync word in InitJob, the page header in InitPage, rows in the bands (a band
    // may hold its rows back while they repeat), the rest in TerminatePage, nothing in DestroyJob.
    JobRecords records(kMatteColor360, 16, 40);
    const Page page = random_page(16, 40, 7);
    std::int32_t job = 0;
    ASSERT_EQ(module().init_job(&job, &records.setup, &records.modules), 0);
    // The sink sizes are cumulative, so each expectation measures only what the preceding call
    // added. InitJob adds 4 bytes, and InitPage adds 1796.
    EXPECT_EQ(sink().bytes.size(), 4u);
    ASSERT_EQ(module().init_page(job, &records.color), 0);
    EXPECT_EQ(sink().bytes.size(), 4u + 1796u);
    const std::size_t before_bands = sink().bytes.size();
    ASSERT_EQ(send_page(job, page), 0);
    // 16 * 3 * 30 = 1440 is the raw size of 30 of the 40 rows. At least that much must have
    // arrived before TerminatePage, which leaves room for rows held back while they repeat.
    EXPECT_GT(sink().bytes.size(), before_bands + 16 * 3 * 30);  // random rows barely compress
    ASSERT_EQ(module().terminate_page(job), 0);
    const std::size_t after_page = sink().bytes.size();
    ASSERT_EQ(module().destroy_job(job), 0);
    // DestroyJob must add no bytes after the page has ended.
    EXPECT_EQ(sink().bytes.size(), after_page);
    const Decoded d = decode(sink().bytes);
    ASSERT_TRUE(d.ok);
    EXPECT_EQ(d.rows.size(), 40u);
}

// A piece size splits the sink writes into pieces of at most that many bytes, without changing a
// single byte of the stream.
TEST_F(PrintModuleJob, OneBytePiecesDecodeIdentically)
{
    const Page page = random_page(11, 9, 8);
    JobRecords whole(kMatteColor360, 11, 9);
    run_job(whole, page);
    const std::vector<std::uint8_t> reference = sink().bytes;
    // Without a piece size, the whole job arrives in fewer than 10 sink calls.
    EXPECT_LT(sink().calls, 10);

    // Piece sizes 1 and 7 are each checked against the unsplit reference.
    for (std::int32_t piece : {1, 7}) {
        SCOPED_TRACE(piece);
        sink().clear();
        ASSERT_EQ(module().set_piece_size(piece), 0);
        JobRecords pieces(kMatteColor360, 11, 9);
        run_job(pieces, page);
        EXPECT_EQ(sink().bytes, reference);
        EXPECT_EQ(sink().largest_piece, piece);
        if (piece == 1) {
            // With one-byte pieces, each byte is its own call, so the call count equals the stream
            // length.
            EXPECT_EQ(static_cast<std::size_t>(sink().calls), reference.size());
        }
    }
    // A size of 0 is refused with -1.
    EXPECT_EQ(module().set_piece_size(0), -1);
}

// Record variants the module must accept. Each case checks only that the output decodes, not what
// it holds.
TEST_F(PrintModuleJob, AcceptedRecordVariants)
{
    struct Case {
        const char* name;
        // The capture-less lambdas below convert to this plain function pointer.
        void (*adjust)(JobRecords&);
    };
    const Case cases[] = {
        {"borderless with its source option", [](JobRecords& r) { r.make_borderless(); }},
        {"colour 10 mode", [](JobRecords& r) { r.make_color10(); }},
        {"drive letter before the folder", [](JobRecords& r) { r.set_folder("C:" + r.folder); }},
        {"POSIX separators only", [](JobRecords& r) { r.set_folder(drv_dir()); }},
        {"empty operating system text (failed version query)",
         [](JobRecords& r) {
             r.os_text.clear();
             r.set_folder(r.folder);
         }},
        {"user name of 62 bytes",
         [](JobRecords& r) {
             r.user_name.assign(62, 'u');
             r.set_folder(r.folder);
         }},
        {"job name of 126 bytes",
         [](JobRecords& r) {
             r.job_name.assign(126, 'j');
             r.set_folder(r.folder);
         }},
        {"manual feed",
         [](JobRecords& r) {
             r.setup.page_kind = 4;
             r.setup.page_flags = 0x80000010;
         }},
        {"save roll paper with media flag",
         [](JobRecords& r) {
             r.setup.page_kind = 256;
             r.setup.page_flags = static_cast<std::int32_t>(0x80000821u);
             r.setup.margin_2 = 0;
         }},
        {"grey output of an unflagged paper (mode_col2 0)", [](JobRecords& r) { r.setup.mode_col2 = 0; }},
    };
    // Fresh records and a cleared sink per case keep one case's adjustment and bytes out of the
    // next.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        sink().clear();
        JobRecords records(kMatteColor360, 4, 2);
        c.adjust(records);
        run_job(records, random_page(4, 2, 9));
        EXPECT_TRUE(decode(sink().bytes).ok);
    }
}

TEST_F(PrintModuleJob, A4RollPaperAt720DpiAsTheMediaListGivesIt)
{
    // Wide variant row 0 of roll paper at 720 dpi, with the media flag; only the top of the page
    // is drawn, TerminatePage feeds the rest.
    JobRecords records(kMatteColor720Paper1, 5784, 8250);
    // The page is 5952 x 8418 dots, 168 dots larger than the 5784 x 8250 image in each direction,
    // which is twice margin_2.
    records.setup.paper_width = 5952;
    records.setup.paper_height = 8418;
    records.setup.margin_2 = 84;
    records.setup.paper_id = 9;
    records.setup.page_flags = static_cast<std::int32_t>(0x80000020u);
    // Only 9 rows are drawn. The other 8241 rows must come from TerminatePage.
    const Page top = random_page(5784, 9, 14);
    std::int32_t job = 0;
    ASSERT_EQ(module().init_job(&job, &records.setup, &records.modules), 0) << module().last_refusal();
    ASSERT_EQ(module().init_page(job, &records.color), 0);
    ASSERT_EQ(send_page(job, top), 0) << module().last_refusal();
    ASSERT_EQ(module().terminate_page(job), 0);
    ASSERT_EQ(module().destroy_job(job), 0);

    const Decoded d = decode(sink().bytes, false);
    ASSERT_TRUE(d.ok);
    EXPECT_EQ(d.first_page_rows, 8250u);
    EXPECT_EQ(d.header.cupsWidth, 5784u);
    // At 3 bytes per pixel, a 5784-pixel row takes 17352 bytes.
    EXPECT_EQ(d.header.cupsBytesPerLine, 5784u * 3);
    EXPECT_EQ(d.header.PageSize[0], 595u);
    EXPECT_EQ(d.header.PageSize[1], 842u);
    EXPECT_STREQ(d.header.MediaType, "media=0x131 paper=9 kind=530");
    // Blank rows compress to almost nothing.
    EXPECT_LT(sink().bytes.size(), 9u * 5784 * 3 + 200000);
}

// Two jobs open at once must get different handles, and either may take its page first.
TEST_F(PrintModuleJob, JobsGetDistinctHandlesAndMayOverlap)
{
    JobRecords a(kMatteColor360, 3, 2);
    JobRecords b(kMatteColor360, 3, 2);
    std::int32_t first = 0;
    std::int32_t second = 0;
    ASSERT_EQ(module().init_job(&first, &a.setup, &a.modules), 0);
    ASSERT_EQ(module().init_job(&second, &b.setup, &b.modules), 0);
    EXPECT_NE(first, second);
    // The second job runs its page first. Both pages use a's colour record.
    for (const std::int32_t job : {second, first}) {
        EXPECT_EQ(module().init_page(job, &a.color), 0);
        EXPECT_EQ(module().terminate_page(job), 0);
    }
    EXPECT_EQ(module().destroy_job(first), 0);
    EXPECT_EQ(module().destroy_job(second), 0);
}

// After reset_job, the unfinished page counts as a page and a new InitPage is accepted.
// terminate_page_ex ends the second page, which gives 2 pages.
TEST_F(PrintModuleJob, ResetJobEndsThePageAndAllowsAnother)
{
    JobRecords records(kMatteColor360, 3, 4);
    std::int32_t job = 0;
    ASSERT_EQ(module().init_job(&job, &records.setup, &records.modules), 0);
    ASSERT_EQ(module().init_page(job, &records.color), 0);
    ASSERT_EQ(send_page(job, random_page(3, 2, 10)), 0);
    ASSERT_EQ(module().reset_job(job), 0);
    ASSERT_EQ(module().init_page(job, &records.color), 0);
    ASSERT_EQ(module().terminate_page_ex(job), 0);
    ASSERT_EQ(module().destroy_job(job), 0);
    const Decoded d = decode(sink().bytes);
    EXPECT_TRUE(d.ok);
    EXPECT_EQ(d.pages, 2u);
}

// Each sibling library must load, yet export neither DllMain nor the InitJob entry point.
TEST(PrintModuleSiblings, LoadAndExportNothing)
{
    for (const char* name : {kFirstSiblingFileA, kSecondSiblingFileA, kColor10SiblingFileA}) {
        SCOPED_TRACE(name);
        const std::string path = drv_dir() + name;
        // RTLD_NOW resolves every symbol at load time, so an unresolved reference fails here with
        // dlerror text rather than later.
        void* handle = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
        ASSERT_NE(handle, nullptr) << dlerror();
        EXPECT_EQ(dlsym(handle, "DllMain"), nullptr);
        EXPECT_EQ(dlsym(handle, kInitJobName), nullptr);
        dlclose(handle);
    }
}

// The print module exports the ResetJob and TerminatePageEx entry points, but not DllMain.
TEST(PrintModuleExports, EntryPointsAndHooksOnly)
{
    ASSERT_NE(module().handle, nullptr);
    EXPECT_EQ(dlsym(module().handle, "DllMain"), nullptr);
    EXPECT_NE(dlsym(module().handle, kResetJobName), nullptr);
    EXPECT_NE(dlsym(module().handle, kTerminatePageExName), nullptr);
}

}  // namespace
}  // namespace pm_test

namespace pm_test {
namespace {

// The driver frees the module after a failed InitPage or BandOut without ending the job. In a
// fresh process: a job left open when the module is unloaded goes with it, and the module
// loaded again starts afresh.
TEST(PrintModuleUnloadDeathTest, FreedWithAnOpenJobAndLoadedAgain)
{
    // The threadsafe style runs the death test in a newly executed copy of the test binary, so the
    // child starts with no module loaded by earlier tests.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            const std::string path = drv_dir() + kPrintModuleFileA;
            bool ok = true;
            for (int round = 0; round < 2; ++round) {
                void* handle = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
                // _Exit skips static destructors. Exit codes 2 and 1 separate a load failure from
                // a failed check, and the parent accepts only 0.
                if (handle == nullptr)
                    std::_Exit(2);
                auto init_job = print_module_entry<InitJobProc>(dlsym(handle, kInitJobName));
                auto init_page = print_module_entry<InitPageProc>(dlsym(handle, kInitPageName));
                auto call_count = print_module_entry<PnkScriptCallCountProc>(dlsym(handle, kPnkScriptCallCountName));
                JobRecords records(kMatteColor360, 3, 2);
                std::int32_t job = 0;
                ok = ok && init_job(&job, &records.setup, &records.modules) == 0 && job == 1;
                ok = ok && init_page(job, &records.color) == 0 && call_count(kInitJobName) == 1;
                // The module is unloaded while the job and its page are still open.
                ok = ok && dlclose(handle) == 0;
            }
            std::_Exit(ok ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "");
}

}  // namespace
}  // namespace pm_test
