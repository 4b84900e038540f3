// Row readers: rows top to bottom into a data buffer.
#include <gtest/gtest.h>

#include <climits>
#include <cstring>
#include <memory>

#include <ivra/ivra.h>
#include <ivra/testing.h>

#include "image_helpers.h"

namespace {

using ivra_test::Kind;

// Draws a diagonal, reads every row back, and checks the reader's geometry, its countdown, and
// that a read past the last row fails and leaves the buffer alone.
TEST(IvraRowReader, HandsOutRowsTopToBottomThenNoMore)
{
    const int w = 70;
    const int h = 40;
    auto image = ivra_test::makeImage(Kind::Word32, w, h, Ivra::Image::TileSize(2));
    std::unique_ptr<Ivra::ImageContext> context(image->createContext(Ivra::Image::ReadWrite, 4));
    for (int y = 0; y < h; ++y) {
        // Each row gets one pixel, on the diagonal, with a value unique to the row, so a row read
        // from the wrong place shows up at once: row 3 holds 0x01000003 at column 3.
        context->put32(y, y, 0x01000000u + static_cast<unsigned>(y));
    }
    // A window the size of the whole image at the origin with flags 0, so one row is 70 pixels of
    // 4 bytes, which is 280 bytes, and there are 40 rows.
    std::unique_ptr<Ivra::RowReader> reader(image->createRowReader(image->size(), {0, 0}, 0));
    ASSERT_NE(reader, nullptr);
    EXPECT_EQ(reader->rowLength(), w);
    EXPECT_EQ(reader->rowCount(), h);
    EXPECT_EQ(reader->rowBytes(), w * 4);
    Ivra::DataBuffer buffer;
    // Sized to exactly one row, so any write beyond the row would go past the end of the buffer.
    ASSERT_TRUE(buffer.setSize(w * 4));
    for (int y = 0; y < h; ++y) {
        // The count of rows still to come drops by one with each read, from 40 down to 1.
        EXPECT_EQ(reader->rowsLeft(), h - y);
        ASSERT_TRUE(reader->readRow(buffer));
        for (int x = 0; x < w; ++x) {
            // Pixels that were never written must read as 0, so only the diagonal holds a nonzero
            // value.
            const std::uint32_t expected = x == y ? 0x01000000u + static_cast<unsigned>(y) : 0u;
            ASSERT_EQ(ivra_test::pixelOf(buffer.data(), 32, x), expected) << x << "," << y;
        }
    }
    EXPECT_EQ(reader->rowsLeft(), 0);
    // A marker byte that would be overwritten if the failing read still copied data.
    buffer.data()[0] = 0x77;
    EXPECT_FALSE(reader->readRow(buffer));
    EXPECT_EQ(buffer.data()[0], 0x77) << "nothing is written after the last row";
}

TEST(IvraRowReader, ReadsAWindowAtAnOffset)
{
    // A 1-bit window starting at an odd column exercises the unaligned bit copy.
    for (Kind kind : {Kind::Bit1, Kind::Byte8, Kind::Word32}) {
        const int bits = ivra_test::bitsOf(kind);
        const int w = 5000;
        const int h = 50;
        auto image = ivra_test::makeImage(kind, w, h);
        std::unique_ptr<Ivra::ImageContext> context(image->createContext(Ivra::Image::ReadWrite, 4));
        for (int y = 0; y < h; ++y) {
            // A pixel every 13 columns, with a start that shifts by 7 per row, so rows differ: row
            // 2 starts at column 1 and row 3 at column 8; 1-bit images get 1, the others the low
            // byte of x ^ y.
            for (int x = (y * 7) % 13; x < w; x += 13) {
                ivra_test::put(*context, kind, x, y, kind == Kind::Bit1 ? 1u : static_cast<unsigned>(x ^ y) & 0xFF);
            }
        }
        // The window runs to column 4142 and row 38, so it lies inside the 5000 by 50 image.
        const Ivra::Size window{2100, 9};
        const Ivra::Point offset{2043, 30};  // crosses a tile column boundary of every model
        std::unique_ptr<Ivra::RowReader> reader(image->createRowReader(window, offset, 0));
        ASSERT_NE(reader, nullptr);
        // Left at its default size here, so the first read must size the buffer itself.
        Ivra::DataBuffer buffer;
        for (int r = 0; r < window.height; ++r) {
            ASSERT_TRUE(reader->readRow(buffer));
            for (int i = 0; i < window.width; ++i) {
                // Checked against the same image through the context, so this compares the
                // reader's copy of each row with single-pixel reads.
                ASSERT_EQ(ivra_test::pixelOf(buffer.data(), bits, i), context->get(offset.x + i, offset.y + r))
                    << ivra_test::kindName(kind) << " " << i << "," << r;
            }
        }
        EXPECT_FALSE(reader->readRow(buffer));
    }
}

TEST(IvraRowReader, RefusesWindowsOutsideTheImageAndFlags)
{
    auto image = ivra_test::makeImage(Kind::Byte8, 100, 50);
    struct Case {
        Ivra::Size size;
        Ivra::Point offset;
        int flags;
        bool made;
    };
    // Accepted: the whole image and its last single pixel. Refused: nonzero flags, zero width or
    // height, a window one past either edge, an offset on the edge, negative offsets, and offsets
    // at INT_MAX, where offset plus size would overflow int.
    const Case cases[] = {
        {{100, 50}, {0, 0}, 0, true},  {{1, 1}, {99, 49}, 0, true},   {{100, 50}, {0, 0}, 1, false},
        {{0, 50}, {0, 0}, 0, false},   {{100, 0}, {0, 0}, 0, false},  {{101, 50}, {0, 0}, 0, false},
        {{100, 51}, {0, 0}, 0, false}, {{1, 1}, {100, 0}, 0, false},  {{1, 1}, {0, 50}, 0, false},
        {{10, 10}, {-1, 0}, 0, false}, {{10, 10}, {0, -1}, 0, false}, {{2, 2}, {INT_MAX, INT_MAX}, 0, false},
    };
    for (const Case& c : cases) {
        std::unique_ptr<Ivra::RowReader> reader(image->createRowReader(c.size, c.offset, c.flags));
        EXPECT_EQ(reader != nullptr, c.made)
            << c.size.width << "x" << c.size.height << "@" << c.offset.x << "," << c.offset.y << " flags " << c.flags;
    }
}

// 37 pixels of 1 bit fill 4 whole bytes plus 5 bits, so 5 bytes carry pixels and 3 bytes of
// padding follow.
TEST(IvraRowReader, GrowsAShortBufferAndZeroesThePadding)
{
    // 1-bit rows of 37 pixels: 5 bytes, padded to 8. The fill is 1, so stray bits would show.
    auto image = ivra_test::makeImage(Kind::Bit1, 37, 3);
    Ivra::ImagePixel ones(Ivra::DataModelAttributes::Pixel1);
    ones.setValue(1);
    ASSERT_TRUE(image->setClearValue(ones));
    image->clear();
    std::unique_ptr<Ivra::RowReader> reader(image->createRowReader(image->size(), {0, 0}, 0));
    Ivra::DataBuffer buffer;
    // Smaller than one row, so the read has to grow it.
    ASSERT_TRUE(buffer.setSize(2));
    ASSERT_TRUE(reader->readRow(buffer));
    ASSERT_EQ(buffer.size(), 8);
    // The fifth byte holds the last 5 pixels in its high bits, which makes 0xF8, and the padding
    // bytes must be 0 even though the fill value is 1.
    const std::uint8_t expected[8] = {0xFF, 0xFF, 0xFF, 0xFF, 0xF8, 0, 0, 0};
    for (int i = 0; i < 8; ++i) {
        EXPECT_EQ(buffer.data()[i], expected[i]) << i;
    }

    // A large buffer keeps its size; bytes past the padding are not touched.
    ASSERT_TRUE(buffer.setSize(16));
    // 0xEE marks bytes the read must not reach.
    std::memset(buffer.data(), 0xEE, 16);
    ASSERT_TRUE(reader->readRow(buffer));
    EXPECT_EQ(buffer.size(), 16);
    // The second row matches the first, because the clear filled the whole image.
    EXPECT_EQ(buffer.data()[4], 0xF8);
    EXPECT_EQ(buffer.data()[7], 0x00);
    EXPECT_EQ(buffer.data()[8], 0xEE);
}

TEST(IvraRowReader, ThirtyTwoBitFillPatternReadsBackInEveryTile)
{
    auto image = ivra_test::makeImage(Kind::Word32, 200, 2);
    Ivra::ImagePixel value(Ivra::DataModelAttributes::Pixel32);
    value.setValue(0x00FF8001u);
    ASSERT_TRUE(image->setClearValue(value));
    image->clear();
    std::unique_ptr<Ivra::ImageContext> context(image->createContext(Ivra::Image::ReadWrite, 4));
    // Only the tile that holds column 70 is written; every other pixel of the row must still read
    // back as the clear value.
    context->put32(70, 0, 5);  // one tile present, the others absent
    std::unique_ptr<Ivra::RowReader> reader(image->createRowReader(image->size(), {0, 0}, 0));
    Ivra::DataBuffer buffer;
    ASSERT_TRUE(reader->readRow(buffer));
    for (int x = 0; x < 200; ++x) {
        ASSERT_EQ(ivra_test::pixelOf(buffer.data(), 32, x), x == 70 ? 5u : 0x00FF8001u) << x;
    }
}

}  // namespace
