// The page raster: making its images, writing index rows, and turning its rows into the
// 32-bit words of the page output.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <vector>

#include "device/raster_buffer.h"
#include "ivra/testing.h"

namespace {

// Tests the page raster buffer directly. It covers making plain and indexed images (including
// failures injected with Ivra::Testing faults), writing index rows with put_row8, the black and
// white exchange helpers, and ConvertRowToRgb32, which reads one row at a time from a RowReader
// and writes the page's 32-bit words. The fixture disarms every fault around each test and, on
// teardown, releases the buffer and requires that no image or context is left alive. kWhite and
// kBlack are the words the conversion produces for white and black.
constexpr std::uint32_t kWhite = 0x00FFFFFFu;
constexpr std::uint32_t kBlack = 0x00000000u;

class RasterBuffer : public ::testing::Test {
protected:
    void SetUp() override { Ivra::Testing::disarmAllFaults(); }
    void TearDown() override
    {
        Ivra::Testing::disarmAllFaults();
        buffer.release();
        // Every test must leave no image and no context behind once the buffer is released.
        EXPECT_EQ(Ivra::Testing::liveContexts(), 0);
        EXPECT_EQ(Ivra::Testing::liveImages(), 0);
    }

    // Reads every row of the buffer's image through ConvertRowToRgb32.
    std::vector<std::vector<std::uint32_t>> convert_all(std::int32_t bits_per_pixel, bool grey, std::int32_t count)
    {
        std::unique_ptr<Ivra::RowReader> reader(
            buffer.m_image->createRowReader(buffer.m_image->size(), Ivra::Point{0, 0}, 0));
        // A read of a whole image starting at (0, 0) is expected to give a reader.
        EXPECT_NE(reader, nullptr);
        Ivra::DataBuffer row_buffer;
        row_buffer.setSize(4);
        std::vector<std::vector<std::uint32_t>> rows;
        // Pre-filled with a marker so words the conversion leaves alone stand out. Each row is
        // copied into rows before the next call overwrites out.
        std::vector<std::uint32_t> out(static_cast<std::size_t>(count), 0xDEADBEEFu);
        // Conversion continues until ConvertRowToRgb32 returns false, which happens once no rows
        // are left or the bit depth is unknown.
        while (ConvertRowToRgb32(*reader, row_buffer, bits_per_pixel, grey, count, out.data()))
            rows.push_back(out);
        return rows;
    }

    Raster_Buffer buffer;
};

TEST(RasterBufferBasics, NewBufferIsEmptyAndReleaseTwiceDoesNothing)
{
    // A default-built buffer has zero size and no model, image or context. Releasing it, even
    // twice, changes nothing.
    Raster_Buffer buffer;
    EXPECT_EQ(buffer.m_width, 0);
    EXPECT_EQ(buffer.m_height, 0);
    EXPECT_EQ(buffer.m_data_model, nullptr);
    EXPECT_EQ(buffer.m_image, nullptr);
    EXPECT_EQ(buffer.m_context, nullptr);
    buffer.release();
    buffer.release();
    EXPECT_EQ(buffer.m_image, nullptr);
}

TEST_F(RasterBuffer, ReleaseKeepsTheSizeAndFreesContextAndImage)
{
    buffer.create_image(7, 5, Raster_Buffer::pixel_kind_32bit, 3);
    ASSERT_TRUE(buffer.is_drawable());
    EXPECT_EQ(buffer.m_data_model, nullptr) << "the model lives only while the image is made";
    EXPECT_EQ(Ivra::Testing::liveImages(), 1);
    buffer.release();
    buffer.release();
    EXPECT_EQ(buffer.m_image, nullptr);
    EXPECT_EQ(buffer.m_context, nullptr);
    // release frees the image and context but keeps the width and height.
    EXPECT_EQ(buffer.m_width, 7);
    EXPECT_EQ(buffer.m_height, 5);
    EXPECT_EQ(Ivra::Testing::liveImages(), 0);
    EXPECT_EQ(Ivra::Testing::liveContexts(), 0);
}

TEST_F(RasterBuffer, CreatingAgainReplacesTheOldImage)
{
    buffer.create_image(4, 4, Raster_Buffer::pixel_kind_1bit, 3);
    Ivra::RgbColor palette[256] = {};
    // Making a new image frees the previous one: the live counts stay at one image and one
    // context.
    buffer.create_indexed_image(9, 3, palette);
    EXPECT_EQ(Ivra::Testing::liveImages(), 1);
    EXPECT_EQ(Ivra::Testing::liveContexts(), 1);
    EXPECT_EQ(buffer.m_image->width(), 9);
    EXPECT_EQ(buffer.m_image->bitsPerPixel(), 8);
}

struct KindCase {
    std::int32_t kind;
    int bits;
};

class RasterBufferKinds : public RasterBuffer, public ::testing::WithParamInterface<KindCase> {};

TEST_P(RasterBufferKinds, PlainImagesStartAtZero)
{
    buffer.create_image(40, 3, GetParam().kind, 3);
    ASSERT_TRUE(buffer.is_drawable());
    EXPECT_EQ(buffer.m_image->bitsPerPixel(), GetParam().bits);
    EXPECT_EQ(buffer.m_context->get(39, 2), 0u);
    // The corner pixel reads as zero while no tile has been allocated, so a blank page uses no
    // tile memory.
    EXPECT_EQ(buffer.m_image->allocatedTiles(), 0u) << "a blank page costs no tiles";
}

INSTANTIATE_TEST_SUITE_P(Kinds, RasterBufferKinds,
                         ::testing::Values(KindCase{Raster_Buffer::pixel_kind_1bit, 1},
                                           KindCase{Raster_Buffer::pixel_kind_8bit, 8},
                                           KindCase{Raster_Buffer::pixel_kind_32bit, 32}),
                         [](const auto& info) { return "Kind" + std::to_string(info.param.kind); });

TEST_F(RasterBuffer, UnknownPixelKindLeavesTheBufferEmpty)
{
    // Kind 2 is not a known pixel kind, so nothing is made and the buffer stays empty.
    buffer.create_image(4, 4, 2, 3);
    EXPECT_EQ(buffer.m_image, nullptr);
    EXPECT_EQ(buffer.m_context, nullptr);
    EXPECT_EQ(buffer.m_data_model, nullptr);
}

struct FaultCase {
    const char* name;
    Ivra::Testing::Fault fault;
    bool image;
    // Whether the image that exists is expected to report itself valid.
    bool valid;
};

class RasterBufferFaults : public RasterBuffer, public ::testing::WithParamInterface<FaultCase> {};

// The creating operations report nothing; the caller sees each failure in the buffer.
TEST_P(RasterBufferFaults, FailureIsVisibleInTheBuffer)
{
    Ivra::Testing::armFault(GetParam().fault);
    buffer.create_image(16, 16, Raster_Buffer::pixel_kind_32bit, 3);
    EXPECT_EQ(buffer.m_image != nullptr, GetParam().image);
    if (buffer.m_image) {
        EXPECT_EQ(buffer.m_image->isValid(), GetParam().valid);
    }
    EXPECT_EQ(buffer.m_context, nullptr);
    EXPECT_EQ(buffer.m_data_model, nullptr);
    EXPECT_FALSE(buffer.is_drawable());
}

INSTANTIATE_TEST_SUITE_P(Faults, RasterBufferFaults,
                         ::testing::Values(FaultCase{"NoImage", Ivra::Testing::Fault::NoImage, false, false},
                                           FaultCase{"InvalidImage", Ivra::Testing::Fault::InvalidImage, true, false},
                                           FaultCase{"NoContext", Ivra::Testing::Fault::NoContext, true, true}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(RasterBuffer, PutRow8WritesFromColumnXAndDropsWhatLiesOutside)
{
    Ivra::RgbColor palette[256] = {};
    buffer.create_indexed_image(6, 2, palette);
    const std::uint8_t values[4] = {11, 12, 13, 14};
    // Arguments are x, y, count, values. At x 4 of a 6-wide image, 11 and 12 land in columns 4 and
    // 5.
    buffer.put_row8(4, 1, 4, values);   // the last two fall off the right edge
    // At x -2, 13 and 14 land in columns 0 and 1.
    buffer.put_row8(-2, 0, 4, values);  // the first two fall off the left edge
    // Row 2 is past the last row of this 2-row image, so the whole row is dropped.
    buffer.put_row8(0, 2, 4, values);   // below the image
    EXPECT_EQ(buffer.m_context->get(4, 1), 11u);
    EXPECT_EQ(buffer.m_context->get(5, 1), 12u);
    EXPECT_EQ(buffer.m_context->get(0, 0), 13u);
    EXPECT_EQ(buffer.m_context->get(1, 0), 14u);
    // Column 2 of row 0 was never reached and stays zero.
    EXPECT_EQ(buffer.m_context->get(2, 0), 0u);
}

TEST(SwapBlackWhiteTable, OnlyPureBlackAndPureWhiteAreExchanged)
{
    struct Case {
        std::uint8_t in[3];
        std::uint8_t out[3];
    };
    // Any triple that differs from all-zero or all-255 by even one byte passes through unchanged.
    const Case cases[] = {
        {{0, 0, 0}, {255, 255, 255}},       {{255, 255, 255}, {0, 0, 0}}, {{1, 1, 1}, {1, 1, 1}},
        {{255, 255, 254}, {255, 255, 254}}, {{0, 0, 1}, {0, 0, 1}},       {{255, 0, 0}, {255, 0, 0}},
    };
    for (const Case& c : cases) {
        std::uint8_t b0 = c.in[0], b1 = c.in[1], b2 = c.in[2];
        SwapBlackWhite(b0, b1, b2);
        EXPECT_EQ(b0, c.out[0]);
        EXPECT_EQ(b1, c.out[1]);
        EXPECT_EQ(b2, c.out[2]);
    }
    EXPECT_EQ(SwapBlackWhite32(0xAB000000u), 0xABFFFFFFu) << "the top byte stays";
    EXPECT_EQ(SwapBlackWhite32(0x12FFFFFFu), 0x12000000u);
}

// Stored 32-bit values and the words they convert to, with and without the grey flag.
TEST_F(RasterBuffer, ThirtyTwoBitRowsConvertWithTheExchangeAndTheGreyFlag)
{
    struct Case {
        const char* what;
        std::uint32_t stored;
        std::uint32_t colour;
        std::uint32_t grey;
    };
    const Case cases[] = {
        {"untouched (zero) is white", 0x00000000u, kWhite, kWhite},
        {"stored black", 0x00FFFFFFu, kBlack, kBlack},
        {"stored white with top byte", 0xFF000000u, kWhite, kWhite},
        {"dark grey unchanged", 0x00010101u, 0x00010101u, 0x00010101u},
        {"red", 0x000000FFu, 0x000000FFu, 0x004C4C4Cu},
        {"green", 0x0000FF00u, 0x0000FF00u, 0x00969696u},
        {"blue, top byte dropped", 0x7FFF0000u, 0x00FF0000u, 0x001C1C1Cu},
        {"mid grey keeps its value", 0x00808080u, 0x00808080u, 0x00808080u},
    };
    const int n = static_cast<int>(std::size(cases));
    buffer.create_image(n, 1, Raster_Buffer::pixel_kind_32bit, 3);
    for (int i = 0; i < n; ++i)
        if (cases[i].stored != 0)
            buffer.m_context->put32(i, 0, cases[i].stored);
    for (bool grey : {false, true}) {
        // 24 is the depth passed for the 32-bit kind.
        const auto rows = convert_all(24, grey, n);
        ASSERT_EQ(rows.size(), 1u);
        for (int i = 0; i < n; ++i)
            EXPECT_EQ(rows[0][static_cast<std::size_t>(i)], grey ? cases[i].grey : cases[i].colour)
                << cases[i].what << (grey ? " (grey)" : "");
    }
}

TEST_F(RasterBuffer, ConvertedWordsAreRedGreenBlueZeroInMemory)
{
    buffer.create_image(1, 1, Raster_Buffer::pixel_kind_32bit, 3);
    const std::uint8_t stored[4] = {0x10, 0x20, 0x30, 0x99};
    buffer.m_context->putRow(0, 0, 1, stored);
    const auto rows = convert_all(24, false, 1);
    std::uint8_t bytes[4];
    std::memcpy(bytes, rows.at(0).data(), 4);
    EXPECT_EQ(bytes[0], 0x10);
    EXPECT_EQ(bytes[1], 0x20);
    EXPECT_EQ(bytes[2], 0x30);
    // The three colour bytes keep their memory order and the top byte 0x99 is cleared.
    EXPECT_EQ(bytes[3], 0x00);
}

TEST_F(RasterBuffer, BlankThirtyTwoBitPageConvertsToWhiteRows)
{
    buffer.create_image(50, 3, Raster_Buffer::pixel_kind_32bit, 3);
    // Three rows of 50 come back, all white.
    const auto rows = convert_all(24, true, 50);
    ASSERT_EQ(rows.size(), 3u);
    for (const auto& row : rows)
        EXPECT_EQ(row, std::vector<std::uint32_t>(50, kWhite));
}

TEST_F(RasterBuffer, OneBitRowsSetBitIsBlackMostSignificantBitLeftmost)
{
    buffer.create_image(37, 2, Raster_Buffer::pixel_kind_1bit, 3);
    const std::uint8_t first[5] = {0x80, 0x00, 0x00, 0x00, 0x00};
    // Each row is 37 pixels spread over five bytes, and bit 7 of each byte is the leftmost pixel.
    const std::uint8_t second[5] = {0x01, 0x00, 0x00, 0x80, 0xF0};  // pixels 7, 24, 32..35
    buffer.m_context->putRow(0, 0, 37, first);
    buffer.m_context->putRow(1, 0, 37, second);
    const auto rows = convert_all(1, false, 37);
    ASSERT_EQ(rows.size(), 2u);
    for (int i = 0; i < 37; ++i) {
        EXPECT_EQ(rows[0][static_cast<std::size_t>(i)], i == 0 ? kBlack : kWhite) << "row 0 pixel " << i;
        const bool black = i == 7 || i == 24 || (i >= 32 && i <= 35);
        EXPECT_EQ(rows[1][static_cast<std::size_t>(i)], black ? kBlack : kWhite) << "row 1 pixel " << i;
    }
}

TEST_F(RasterBuffer, EightBitRowsGoThroughThePageColourTable)
{
    // The global page colour table is saved here and restored at the end, so other tests see it
    // unchanged.
    std::int32_t saved[256][3];
    std::memcpy(saved, g_page_color_table, sizeof saved);
    const std::int32_t back[3] = {0x40, 0x80, 0xFF};
    // Entry bytes 0, 1, 2 become the word's low, middle and high bytes, so 0x40, 0x80, 0xFF gives
    // 0x00FF8040.
    std::memcpy(g_page_color_table[0], back, sizeof back);
    g_page_color_table[5][0] = 255, g_page_color_table[5][1] = 0, g_page_color_table[5][2] = 0;
    g_page_color_table[255][0] = 1, g_page_color_table[255][1] = 2, g_page_color_table[255][2] = 3;

    Ivra::RgbColor palette[256] = {};
    buffer.create_indexed_image(3, 1, palette);
    const std::uint8_t row[3] = {0, 5, 255};
    buffer.put_row8(0, 0, 3, row);
    // The grey flag is not looked at for index rows.
    for (bool grey : {false, true}) {
        const auto rows = convert_all(8, grey, 3);
        ASSERT_EQ(rows.size(), 1u);
        EXPECT_EQ(rows[0][0], 0x00FF8040u) << "index 0 gives the back colour's entry";
        EXPECT_EQ(rows[0][1], 0x000000FFu);
        // Entry 255 (1, 2, 3) gives 0x00030201 by the same layout.
        EXPECT_EQ(rows[0][2], 0x00030201u);
    }
    std::memcpy(g_page_color_table, saved, sizeof saved);
}

TEST_F(RasterBuffer, AfterTheLastRowNothingIsWritten)
{
    buffer.create_image(4, 1, Raster_Buffer::pixel_kind_32bit, 3);
    std::unique_ptr<Ivra::RowReader> reader(buffer.m_image->createRowReader(buffer.m_image->size(), {0, 0}, 0));
    Ivra::DataBuffer row_buffer;
    std::uint32_t out[4] = {1, 2, 3, 4};
    // The 1-row image gives exactly one successful conversion.
    ASSERT_TRUE(ConvertRowToRgb32(*reader, row_buffer, 24, false, 4, out));
    std::uint32_t untouched[4] = {7, 7, 7, 7};
    // A call after the last row returns false and leaves the output alone.
    EXPECT_FALSE(ConvertRowToRgb32(*reader, row_buffer, 24, false, 4, untouched));
    EXPECT_EQ(untouched[0], 7u);
    EXPECT_EQ(untouched[3], 7u);
}

TEST_F(RasterBuffer, UnknownBitsPerPixelWritesNothingAndKeepsTheRow)
{
    buffer.create_image(4, 1, Raster_Buffer::pixel_kind_32bit, 3);
    std::unique_ptr<Ivra::RowReader> reader(buffer.m_image->createRowReader(buffer.m_image->size(), {0, 0}, 0));
    Ivra::DataBuffer row_buffer;
    std::uint32_t out[4] = {7, 7, 7, 7};
    // 16 bits per pixel is not handled: the call returns false before consuming the row, so
    // rowsLeft stays 1.
    EXPECT_FALSE(ConvertRowToRgb32(*reader, row_buffer, 16, false, 4, out));
    EXPECT_EQ(out[0], 7u);
    EXPECT_EQ(reader->rowsLeft(), 1);
}

// A count beyond the raster row never reads past the row buffer; the words beyond are blank.
TEST_F(RasterBuffer, CountBeyondTheRowGivesWhiteWords)
{
    struct Case {
        std::int32_t kind;
        std::int32_t bits_per_pixel;
        std::uint32_t first_word;
    };
    const Case cases[] = {{Raster_Buffer::pixel_kind_32bit, 24, kBlack},
                          {Raster_Buffer::pixel_kind_8bit, 8, 0x00000000u},
                          {Raster_Buffer::pixel_kind_1bit, 1, kBlack}};
    for (const Case& c : cases) {
        // Each pass makes a new 3-pixel-wide image, which replaces the previous pass's image.
        buffer.create_image(3, 1, c.kind, 3);
        buffer.m_context->put32(0, 0, 0x00FFFFFFu);
        buffer.m_context->put1(0, 0, 1);
        buffer.m_context->put8(0, 0, 0);
        // 40 words are asked for from a 3-pixel row; words 3..39 must come out white.
        const auto rows = convert_all(c.bits_per_pixel, false, 40);
        ASSERT_EQ(rows.size(), 1u);
        // The 8-bit first word goes through the page colour table, so it is not checked here.
        if (c.bits_per_pixel != 8) {
            EXPECT_EQ(rows[0][0], c.first_word) << c.bits_per_pixel;
        }
        for (std::size_t i = 3; i < 40; ++i)
            EXPECT_EQ(rows[0][i], kWhite) << c.bits_per_pixel << " bits, word " << i;
    }
}

}  // namespace
