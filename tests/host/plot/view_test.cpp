// kavel view, run as a program on pages of known pixels written with libcups.
#include <gtest/gtest.h>

#include <cups/raster.h>

#include "plot_test_support.h"

namespace {

using namespace kvtest;

// KV_TEST_KAVEL has to be defined by the build as the path of the kavel program under test.
const fs::path kKavel = KV_TEST_KAVEL;

// A 5 x 3 sRGB page: column x, row y has red 10 * x, green 50 * y, blue 200.
std::vector<std::uint8_t> rgb_pixels()
{
    std::vector<std::uint8_t> pixels;
    for (unsigned y = 0; y < 3; ++y) {
        for (unsigned x = 0; x < 5; ++x) {
            pixels.push_back(static_cast<std::uint8_t>(10 * x));
            pixels.push_back(static_cast<std::uint8_t>(50 * y));
            pixels.push_back(200);
        }
    }
    return pixels;
}

// Unscaled, the PNG must hold exactly the encoded sRGB bytes, and the summary line reports the 360
// dpi that encode_page writes.
TEST(KavelView, WritesTheDecodedPageAsIs)
{
    Scratch scratch;
    write_file(scratch.path() / "page.prn", encode_page(5, 3, CUPS_CSPACE_SRGB, rgb_pixels()));
    const RunResult r = run(kKavel, {"view", "page.prn", "-o", "page.png"}, scratch.path());
    ASSERT_EQ(r.exit_code, 0) << r.err;
    EXPECT_NE(r.out.find("page.prn: page 5 x 3 dots at 360 x 360 dpi, sRGB, copy 1 of 1"), std::string::npos) << r.out;
    Picture picture;
    ASSERT_TRUE(read_png(scratch.path() / "page.png", picture));
    ASSERT_EQ(picture.width, 5u);
    ASSERT_EQ(picture.height, 3u);
    ASSERT_EQ(picture.channels, 3u);
    EXPECT_EQ(picture.pixels, rgb_pixels());
}

TEST(KavelView, ScalesDownByAveragingEachBox)
{
    Scratch scratch;
    write_file(scratch.path() / "page.prn", encode_page(5, 3, CUPS_CSPACE_SRGB, rgb_pixels()));
    const RunResult r = run(kKavel, {"view", "page.prn", "-o", "small.png", "--scale", "2"}, scratch.path());
    ASSERT_EQ(r.exit_code, 0) << r.err;
    Picture picture;
    ASSERT_TRUE(read_png(scratch.path() / "small.png", picture));
    ASSERT_EQ(picture.width, 3u);   // 5 / 2 rounded up: the last box is one column wide
    ASSERT_EQ(picture.height, 2u);  // the last box is one row high
    struct Expected {
        unsigned x, y;
        int red, green;
    } const expected[] = {
        {0, 0, 5, 25},   // columns 0, 1 (red 0, 10), rows 0, 1 (green 0, 50)
        {1, 0, 25, 25},  // columns 2, 3
        {2, 0, 40, 25},  // column 4 alone
        {0, 1, 5, 100},  // row 2 alone
        {2, 1, 40, 100},
    };
    for (const Expected& e : expected) {
        // The picture is packed RGB, 3 bytes a pixel. Blue is 200 in every source dot, so every
        // box average must also be 200.
        const std::uint8_t* p = &picture.pixels[(e.y * picture.width + e.x) * 3];
        EXPECT_EQ(p[0], e.red) << e.x << "," << e.y;
        EXPECT_EQ(p[1], e.green) << e.x << "," << e.y;
        EXPECT_EQ(p[2], 200) << e.x << "," << e.y;
    }
}

// SW values are light levels and must come out unchanged; K values are amounts of ink and must be
// inverted, so 64 is shown as 191.
TEST(KavelView, GreyIsShownAsGreyAndInkAsDark)
{
    Scratch scratch;
    const std::vector<std::uint8_t> values = {0, 64, 128, 255};
    write_file(scratch.path() / "grey.prn", encode_page(4, 1, CUPS_CSPACE_SW, values));
    write_file(scratch.path() / "ink.prn", encode_page(4, 1, CUPS_CSPACE_K, values));
    for (const char* name : {"grey", "ink"}) {
        const RunResult r =
            run(kKavel, {"view", std::string(name) + ".prn", "-o", std::string(name) + ".png"}, scratch.path());
        ASSERT_EQ(r.exit_code, 0) << r.err;
        Picture picture;
        ASSERT_TRUE(read_png(scratch.path() / (std::string(name) + ".png"), picture));
        ASSERT_EQ(picture.channels, 1u);
        ASSERT_EQ(picture.pixels.size(), 4u);
        for (std::size_t i = 0; i < 4; ++i) {
            // For ink, 0 becomes 255 (white paper) and 255 becomes 0.
            const int shown = std::string(name) == "ink" ? 255 - values[i] : values[i];
            EXPECT_EQ(picture.pixels[i], shown) << name << " " << i;
        }
    }
}

TEST(KavelView, CopiesBackToBackAreCountedAndChosen)
{
    Scratch scratch;
    const std::string page = encode_page(5, 3, CUPS_CSPACE_SRGB, rgb_pixels());
    // Two identical pages back to back make the stream hold two copies, and --copy selects one of
    // them, counting from 1.
    write_file(scratch.path() / "two.prn", page + page);
    RunResult r = run(kKavel, {"view", "two.prn", "-o", "second.png", "--copy", "2"}, scratch.path());
    ASSERT_EQ(r.exit_code, 0) << r.err;
    EXPECT_NE(r.out.find("copy 2 of 2"), std::string::npos) << r.out;
    Picture picture;
    ASSERT_TRUE(read_png(scratch.path() / "second.png", picture));
    EXPECT_EQ(picture.pixels, rgb_pixels());

    r = run(kKavel, {"view", "two.prn", "-o", "third.png", "--copy", "3"}, scratch.path());
    // A copy beyond the count is a data error, exit 1. It is distinct from the exit 2 for bad
    // arguments, and no picture file may be created.
    EXPECT_EQ(r.exit_code, 1);
    EXPECT_EQ(r.messages(), std::vector<std::string>{"kavel: two.prn: --copy 3: the printer data holds 2 copies"});
    EXPECT_FALSE(fs::exists(scratch.path() / "third.png"));
}

TEST(KavelView, DamagedDataLeavesAnEarlierPictureInPlace)
{
    Scratch scratch;
    const std::string page = encode_page(5, 3, CUPS_CSPACE_SRGB, rgb_pixels());
    // Dropping the last 20 bytes leaves the header readable but the pixel rows short. Only the
    // message prefix is checked, since the row number depends on where reading stops.
    write_file(scratch.path() / "cut.prn", page.substr(0, page.size() - 20));
    write_file(scratch.path() / "junk.prn", "this is no printer data at all");
    // page.png is filled with a marker first, so each failing run can be seen to leave it
    // untouched.
    write_file(scratch.path() / "page.png", "EARLIER");
    const struct {
        const char* file;
        const char* message;
    } cases[] = {
        {"cut.prn", "kavel: cut.prn: the printer data ends at row "},
        {"junk.prn", "kavel: junk.prn: "},
        {"none.prn", "kavel: none.prn: cannot be opened: No such file or directory"},
    };
    for (const auto& c : cases) {
        const RunResult r = run(kKavel, {"view", c.file, "-o", "page.png"}, scratch.path());
        EXPECT_EQ(r.exit_code, 1) << c.file;
        ASSERT_EQ(r.messages().size(), 1u) << r.err;
        EXPECT_EQ(r.messages()[0].rfind(c.message, 0), 0u) << r.messages()[0];
        EXPECT_EQ(read_file(scratch.path() / "page.png"), "EARLIER") << c.file;
    }
    // Nothing is left behind beside the picture.
    std::size_t entries = 0;
    // run has already deleted its capture files, so any entry beyond the three expected would be
    // something kavel left behind.
    for (const auto& e : fs::directory_iterator(scratch.path())) {
        (void)e;
        ++entries;
    }
    EXPECT_EQ(entries, 3u);  // cut.prn, junk.prn, page.png
}

// page.prn is never written, so exit 2 with the usage text shows that each argument list is
// refused before any attempt to open the file.
TEST(KavelView, RefusesBadArguments)
{
    Scratch scratch;
    const std::vector<std::vector<std::string>> cases = {
        {"view", "page.prn"},
        {"view", "-o", "x.png"},
        {"view", "page.prn", "-o", "x.png", "--scale", "0"},
        {"view", "page.prn", "-o", "x.png", "--scale", "2x"},
        {"view", "page.prn", "-o", "x.png", "--copy", "0"},
        {"view", "page.prn", "-o", "x.png", "--bogus"},
    };
    for (const auto& args : cases) {
        const RunResult r = run(kKavel, args, scratch.path());
        // args.back() marks which case failed in the message.
        EXPECT_EQ(r.exit_code, 2) << args.back();
        EXPECT_NE(r.err.find("usage: kavel view"), std::string::npos) << args.back();
    }
}

}  // namespace
