// The row-image actions: index8 and RGB32 with the colour substitution, bitonal rows, and
// images that reach beyond the page.
#include <array>
#include <climits>
#include <vector>

#include "plotcfg/exception.h"
#include "raster_fixture.h"

namespace {

// These are the last valid host coordinates, so every page in this file is 40 x 30 pixels.
constexpr int kMaxX = 39;
constexpr int kMaxY = 29;

using RowImages = RasterDevice;

// Source rows of `width` bytes, `stride` bytes apart, byte (i, k) = first + i * width + k.
std::vector<std::uint8_t> counting_rows(int rows, int width, int stride, int first = 1)
{
    // The bytes after the first `width` of each row keep 0xEE. Pixels taken from that padding
    // would show as the wrong value or as extra written cells. For example, counting_rows(2, 3, 8)
    // gives 1, 2, 3 at offsets 0..2 and 4, 5, 6 at offsets 8..10.
    std::vector<std::uint8_t> bytes(static_cast<std::size_t>(rows * stride), 0xEE);
    for (int i = 0; i < rows; ++i)
        for (int k = 0; k < width; ++k)
            bytes[static_cast<std::size_t>(i * stride + k)] = static_cast<std::uint8_t>(first + i * width + k);
    return bytes;
}

TEST_F(RowImages, Index8RowsGoTopDownFromTheSmallerFlippedRowEitherCornerOrder)
{
    const auto rows = counting_rows(2, 3, 8);
    // Both corner orders must give the same picture. Source row 0 lands on host y 5, whose raster
    // row 24 (kMaxY - y) is the smaller of the two.
    for (bool swapped : {false, true}) {
        // A fresh page for each order keeps the second count of 6 from adding to the first.
        make_page(kColorSystemIndex8, kMaxX, kMaxY);
        KT_DCI_Point start{2, 5, 0};
        KT_DCI_Point end{4, 4, 0};
        if (swapped)
            std::swap(start, end);
        // The stride is 8 but the image is only 3 wide, so a count of exactly 6 shows that no 0xEE
        // padding byte was drawn.
        raster_plotter_draw_index8_image(device, &rendition, &start, &end, 8, rows.data());
        EXPECT_EQ(written().size(), 6u);
        for (int k = 0; k < 3; ++k) {
            EXPECT_EQ(at(2 + k, 5), 1u + k) << "source row 0 is the top row";
            EXPECT_EQ(at(2 + k, 4), 4u + k);
        }
    }
}

TEST_F(RowImages, Index8ImageWithItsStartOffThePageIsNotDrawnAtAll)
{
    make_page(kColorSystemIndex8, kMaxX, kMaxY);
    const auto rows = counting_rows(3, 5, 5);
    // Each start lies one step outside one edge: left, above the top, right and below. The end (3,
    // 1) is on the page, so only the start can stop the drawing.
    const KT_DCI_Point starts[] = {{-1, 3, 0}, {3, kMaxY + 1, 0}, {kMaxX + 1, 3, 0}, {3, -1, 0}};
    for (const KT_DCI_Point& start : starts) {
        const KT_DCI_Point end{3, 1, 0};
        raster_plotter_draw_index8_image(device, &rendition, &start, &end, 5, rows.data());
    }
    EXPECT_TRUE(written().empty());
}

// Holds one index8 substitution setting: the change and draw-to-black flags, three compare/swap
// index pairs (-1 leaves a pair unused), the black index, and six source indices with the six
// values expected in the raster.
struct SubstitutionCase {
    const char* name;
    std::int32_t change_color;
    std::int32_t draw_to_black;
    std::array<std::int32_t, 3> compare;
    std::array<std::int32_t, 3> swap;
    std::int32_t black_index;
    std::array<std::uint8_t, 6> in;
    std::array<std::uint8_t, 6> out;
};

class Index8Substitution : public RasterDevice, public ::testing::WithParamInterface<SubstitutionCase> {};

TEST_P(Index8Substitution, MapsEveryIndex)
{
    const SubstitutionCase& c = GetParam();
    make_page(kColorSystemIndex8, kMaxX, kMaxY);
    // The settings go straight into the device after make_page and before the draw, which is where
    // the routine reads them.
    device->m_change_color = c.change_color;
    device->m_draw_to_black = c.draw_to_black;
    device->m_black_index = c.black_index;
    for (int n = 0; n < 3; ++n) {
        device->m_compare_index[n] = c.compare[static_cast<std::size_t>(n)];
        device->m_swap_index[n] = c.swap[static_cast<std::size_t>(n)];
    }
    // Two rows of the same indices: the work row is reused.
    std::vector<std::uint8_t> rows(c.in.begin(), c.in.end());
    rows.insert(rows.end(), c.in.begin(), c.in.end());
    const KT_DCI_Point start{1, 10, 0};
    const KT_DCI_Point end{6, 9, 0};
    // The stride equals the width of 6, so each source row is used whole and the second row must
    // map exactly like the first.
    raster_plotter_draw_index8_image(device, &rendition, &start, &end, 6, rows.data());
    for (int k = 0; k < 6; ++k) {
        EXPECT_EQ(at(1 + k, 10), c.out[static_cast<std::size_t>(k)]) << "pixel " << k;
        EXPECT_EQ(at(1 + k, 9), c.out[static_cast<std::size_t>(k)]) << "second row, pixel " << k;
    }
}

// Draw2Black stores only the low byte of 0x1A7, so every nonzero index becomes 0xA7 while index 0
// stays 0. In FirstMatchingRowWins, 5 takes the first pair's 9 rather than 12, 7 becomes 200, and
// 9, 200 and 6 match no compare index and pass unchanged. With RowWithoutCompareIndexIsSkipped,
// the first pair is empty, so 5 becomes 12 through the second. Finally, SwapIndexLowByte stores
// 0x101 as 1.
INSTANTIATE_TEST_SUITE_P(
    Cases, Index8Substitution,
    ::testing::Values(
        SubstitutionCase{"Off", 0, 0, {5, -1, -1}, {9, -1, -1}, 0, {0, 5, 9, 7, 200, 255}, {0, 5, 9, 7, 200, 255}},
        SubstitutionCase{"Draw2BlackKeepsIndexZero",
                         1,
                         1,
                         {5, -1, -1},
                         {9, -1, -1},
                         0x1A7,
                         {0, 5, 9, 7, 200, 255},
                         {0, 0xA7, 0xA7, 0xA7, 0xA7, 0xA7}},
        SubstitutionCase{
            "FirstMatchingRowWins", 1, 0, {5, 5, 7}, {9, 12, 200}, 0, {0, 5, 9, 7, 200, 6}, {0, 9, 9, 200, 200, 6}},
        SubstitutionCase{"RowWithoutCompareIndexIsSkipped",
                         1,
                         0,
                         {-1, 5, -1},
                         {9, 12, -1},
                         0,
                         {5, 5, 0, 1, 2, 3},
                         {12, 12, 0, 1, 2, 3}},
        SubstitutionCase{
            "SwapIndexLowByte", 1, 0, {255, -1, -1}, {0x101, -1, -1}, 0, {255, 254, 0, 1, 2, 3}, {1, 254, 0, 1, 2, 3}}),
    [](const auto& info) { return std::string(info.param.name); });

// Host RGB32 bytes (blue, green, red, top) stored as red, green, blue, top with black and
// white exchanged.
TEST_F(RowImages, Rgb32ByteOrderAndTheBlackWhiteExchange)
{
    make_page(kColorSystemRgb32, kMaxX, kMaxY);
    const std::uint8_t row[] = {
        0,    0,    255,  0x42,  // red
        255,  255,  255,  0x00,  // white
        0,    0,    0,    0x07,  // black
        0x30, 0x20, 0x10, 0x99,  // a colour
    };
    const KT_DCI_Point start{5, 5, 0};
    const KT_DCI_Point end{8, 5, 0};
    raster_plotter_draw_rgb32_image(device, &rendition, &start, &end, 16, row);
    // The stored word is top << 24 | blue << 16 | green << 8 | red. Host red, with bytes 0, 0,
    // 255, 0x42, therefore becomes 0x420000FF.
    EXPECT_EQ(at(5, 5), 0x420000FFu);
    // White and black exchange their three colour bytes but keep their own top bytes. White with
    // top 0 stores the zero pixel, and black stores 0x07FFFFFF.
    EXPECT_EQ(at(6, 5), 0x00000000u);
    EXPECT_EQ(at(7, 5), 0x07FFFFFFu);
    EXPECT_EQ(at(8, 5), 0x99302010u);
}

TEST_F(RowImages, Rgb32Draw2BlackPrintsEverythingBlack)
{
    make_page(kColorSystemRgb32, kMaxX, kMaxY);
    device->m_change_color = 1;
    device->m_draw_to_black = 1;
    const std::uint8_t row[] = {255, 255, 255, 0x00, 0, 0, 255, 0x42, 1, 2, 3, 4};
    const KT_DCI_Point start{0, 0, 0};
    const KT_DCI_Point end{2, 0, 0};
    raster_plotter_draw_rgb32_image(device, &rendition, &start, &end, 12, row);
    // Every pixel stores the device's black, 0xFFFFFF, whatever its colour; only the top byte
    // survives from the source.
    EXPECT_EQ(at(0, 0), 0x00FFFFFFu);
    EXPECT_EQ(at(1, 0), 0x42FFFFFFu);
    EXPECT_EQ(at(2, 0), 0x04FFFFFFu);
}

TEST_F(RowImages, Rgb32ConversionRowsCompareDrawnColoursAndStoreTheirReplacements)
{
    make_page(kColorSystemRgb32, kMaxX, kMaxY);
    device->m_change_color = 1;
    device->m_convert_color[0] = 0;  // off: green stays green
    device->m_compare_rgb[0] = RasterRgb{0, 255, 0};
    device->m_swap_rgb[0] = RasterRgb{1, 1, 1};
    device->m_convert_color[1] = 1;  // red becomes blue
    device->m_compare_rgb[1] = RasterRgb{255, 0, 0};
    device->m_swap_rgb[1] = RasterRgb{0, 0, 255};
    device->m_convert_color[2] = 1;  // white becomes black
    device->m_compare_rgb[2] = RasterRgb{255, 255, 255};
    device->m_swap_rgb[2] = RasterRgb{0, 0, 0};
    const std::uint8_t row[] = {0, 0, 255, 0x11, 255, 255, 255, 0x22, 0, 255, 0, 0x33, 0, 0, 0, 0x44};
    const KT_DCI_Point start{0, 3, 0};
    const KT_DCI_Point end{3, 3, 0};
    raster_plotter_draw_rgb32_image(device, &rendition, &start, &end, 16, row);
    // The compare uses the colour as drawn, so red (255, 0, 0) matches row 1 and its blue
    // replacement is stored with 0xFF in bits 16..23.
    EXPECT_EQ(at(0, 3), 0x11FF0000u) << "red drawn blue";
    // The black replacement for white goes through the same exchange as any black and is stored as
    // 0xFFFFFF.
    EXPECT_EQ(at(1, 3), 0x22FFFFFFu) << "white drawn black (stored 255, 255, 255)";
    EXPECT_EQ(at(2, 3), 0x3300FF00u) << "green: its row is off";
    // Black matches no active row; only the exchange turns it into 0xFFFFFF.
    EXPECT_EQ(at(3, 3), 0x44FFFFFFu) << "black stays black";
}

TEST_F(RowImages, Rgb32StrideDecidesThePixelsPerRow)
{
    make_page(kColorSystemRgb32, kMaxX, kMaxY);
    std::vector<std::uint8_t> rows(2 * 40, 0x50);
    const KT_DCI_Point start{0, 5, 0};
    const KT_DCI_Point end{2, 4, 0};  // says 3 wide
    // A stride of 40 bytes is 10 RGB32 pixels, so each of the two rows covers x 0..9 even though
    // the end point gives a width of 3.
    raster_plotter_draw_rgb32_image(device, &rendition, &start, &end, 40, rows.data());
    RasterCells expected;
    for (int x = 0; x < 10; ++x)
        for (int y : {4, 5})
            expected.insert({x, kMaxY - y});
    EXPECT_EQ(written(), expected);
}

TEST_F(RowImages, Rgb32WithoutAPositiveStrideUsesTheWidth)
{
    make_page(kColorSystemRgb32, kMaxX, kMaxY);
    std::vector<std::uint8_t> rows(2 * 12, 0x50);
    const KT_DCI_Point start{0, 5, 0};
    const KT_DCI_Point end{2, 4, 0};
    // With stride 0, the width of 3 from the points is used. The buffer holds 2 rows of 12 bytes,
    // and 3 x 2 cells are written.
    raster_plotter_draw_rgb32_image(device, &rendition, &start, &end, 0, rows.data());
    EXPECT_EQ(written().size(), 6u);
}

// The end point is not checked by the Parts' common start: whatever reaches beyond the page is
// clipped and nothing else is touched.
struct BeyondCase {
    const char* name;
    KT_DCI_Point start;
    KT_DCI_Point end;
    int stride;
    int source_rows;
    RasterCells expected;  // raster cells that must be written
};

// Converts an inclusive host rectangle into raster cells, flipping y to the raster row kMaxY - y.
RasterCells cells_of(int x0, int x1, int y0, int y1)
{
    RasterCells cells;
    for (int x = x0; x <= x1; ++x)
        for (int y = y0; y <= y1; ++y)
            cells.insert({x, kMaxY - y});
    return cells;
}

class ImagesBeyondThePage : public RasterDevice, public ::testing::WithParamInterface<BeyondCase> {};

TEST_P(ImagesBeyondThePage, Index8IsClippedToThePage)
{
    const BeyondCase& c = GetParam();
    make_page(kColorSystemIndex8, kMaxX, kMaxY);
    // The index8 rows are `stride` bytes each, one byte per pixel, and every byte is 9, so each
    // drawn pixel is nonzero.
    std::vector<std::uint8_t> rows(static_cast<std::size_t>(c.source_rows * c.stride), 9);
    raster_plotter_draw_index8_image(device, &rendition, &c.start, &c.end, c.stride, rows.data());
    EXPECT_EQ(written(), c.expected);
}

TEST_P(ImagesBeyondThePage, Rgb32IsClippedToThePage)
{
    const BeyondCase& c = GetParam();
    make_page(kColorSystemRgb32, kMaxX, kMaxY);
    // As many bytes per row as the image is wide (stride 0: the width decides).
    std::vector<std::uint8_t> rows(static_cast<std::size_t>(c.source_rows * c.stride * 4), 9);
    // Four bytes per RGB32 pixel give the same pixel count per row as the index8 case, so both
    // tests share the same expected cells.
    raster_plotter_draw_rgb32_image(device, &rendition, &c.start, &c.end, c.stride * 4, rows.data());
    EXPECT_EQ(written(), c.expected);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ImagesBeyondThePage,
    ::testing::Values(
        BeyondCase{"PastRightAndBottom", {kMaxX - 1, 1, 0}, {kMaxX + 5, -4, 0}, 7, 6, cells_of(kMaxX - 1, kMaxX, 0, 1)},
        BeyondCase{"PastTopAndLeft", {2, kMaxY - 1, 0}, {-3, kMaxY + 3, 0}, 6, 5, cells_of(0, 2, kMaxY - 1, kMaxY)},
        BeyondCase{"FarBelow", {kMaxX - 1, 1, 0}, {kMaxX, INT_MIN, 0}, 2, 2, cells_of(kMaxX - 1, kMaxX, 0, 1)},
        BeyondCase{"FarRight", {kMaxX - 1, 1, 0}, {INT_MAX, 0, 0}, 2, 2, cells_of(kMaxX - 1, kMaxX, 0, 1)}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(RowImages, Rgb32RowWiderThanThePageIsClipped)
{
    make_page(kColorSystemRgb32, kMaxX, kMaxY);
    std::vector<std::uint8_t> row(40, 0x50);
    const KT_DCI_Point start{kMaxX - 1, 0, 0};
    // Start and end are the same point, but the 40-byte stride makes the row 10 pixels from x 38,
    // so only x 38 and 39 land.
    raster_plotter_draw_rgb32_image(device, &rendition, &start, &start, 40, row.data());
    EXPECT_EQ(written(), cells_of(kMaxX - 1, kMaxX, 0, 0));
}

TEST_F(RowImages, TileAllocationFailureInARowImageIsTheMemoryError)
{
    make_page(kColorSystemIndex8, kMaxX, kMaxY);
    // The armed fault makes the next tile allocation fail inside the draw. TearDown still checks
    // that no context or image outlives the exception.
    Ivra::Testing::armFault(Ivra::Testing::Fault::TileAllocation);
    const std::uint8_t row[2] = {1, 2};
    const KT_DCI_Point start{0, 0, 0};
    const KT_DCI_Point end{1, 0, 0};
    try {
        raster_plotter_draw_index8_image(device, &rendition, &start, &end, 2, row);
        FAIL() << "no exception";
    } catch (const KT_Error& e) {
        // A failed allocation must surface as message 100, naming the index8 routine as its
        // location.
        EXPECT_EQ(e.get_message_id(), 100);
        EXPECT_EQ(std::u16string(e.get_location()), u"raster_plotter_draw_index8_image");
    }
}

class BitonalRows : public RasterDevice {
protected:
    void SetUp() override
    {
        RasterDevice::SetUp();
        make_page(kColorSystemBitonal, kMaxX, kMaxY);
        // The device's format is set-is-dark, the same format the first two tests pass, so their
        // rows are copied directly.
        device->get_current_renderer_options().set_bitonal_format(KT_Bitonal_Format::bitonal_set_is_dark);
        device->set_action(KT_ACTION_DRAW_DCI_BITONAL_IMAGE, raster_plotter_draw_dci_bitonal_image, nullptr);
    }

    // The raster bits of host row y from column x0, `count` of them, as a string of 0 and 1.
    std::string bits(int x0, int y, int count) const
    {
        std::string s;
        for (int x = x0; x < x0 + count; ++x)
            s += at(x, y) ? '1' : '0';
        return s;
    }
};

TEST_F(BitonalRows, RowsOfTheDevicesFormatAreCopiedAsTheyCome)
{
    const std::uint8_t rows[] = {0xA5, 0xC0, 0x00, 0x01, 0x80, 0x00};  // stride 3
    const KT_Bitonal_Format format{KT_Bitonal_Format::bitonal_set_is_dark, 1};
    const KT_DCI_Point start{3, 2, 0};
    const KT_DCI_Point end{12, 1, 0};
    raster_plotter_draw_dci_bitonal_image(device, &rendition, &start, &end, 3, rows, &format);
    // Ten pixels from x 3: 0xA5 0xC0 gives 1010010111 on y 2, and 0x01 0x80 gives 0000000110 on y
    // 1. Together that is 6 + 2 = 8 set cells.
    EXPECT_EQ(bits(0, 2, 16), "0001010010111000");
    EXPECT_EQ(bits(0, 1, 16), "0000000000110000");
    EXPECT_EQ(written().size(), 8u);
}

TEST_F(BitonalRows, RowsReachingLeftOfThePageLoseTheirFirstPixels)
{
    // 20 pixels from host x = -11: the first 11 fall off the page.
    const std::uint8_t row[] = {0xFF, 0xE0, 0xB0};  // pixels 0..10 set, 11..15 clear, 16 set, 17 clear, 18, 19 set
    const KT_Bitonal_Format format{KT_Bitonal_Format::bitonal_set_is_dark, 1};
    const KT_DCI_Point start{8, 4, 0};
    const KT_DCI_Point end{-11, 4, 0};
    raster_plotter_draw_dci_bitonal_image(device, &rendition, &start, &end, 3, row, &format);
    // Pixel k lands on host x = k - 11, so x 0..9 shows pixels 11..20. Pixels 11..15 are clear, 16
    // is set, 17 is clear, 18 and 19 are set, and x 9 lies past the image.
    EXPECT_EQ(bits(0, 4, 10), "0000010110");
}

TEST_F(BitonalRows, AnotherFormatGoesToTheHostsStandardRoutine)
{
    // Set bits are light in format 1: the host turns them into the device's form, where a set
    // bit is dark.
    const std::uint8_t row[] = {0xF0};
    const KT_Bitonal_Format format{KT_Bitonal_Format::bitonal_set_is_light, 1};
    const KT_DCI_Point start{0, 0, 0};
    const KT_DCI_Point end{7, 0, 0};
    raster_plotter_draw_dci_bitonal_image(device, &rendition, &start, &end, 1, row, &format);
    // 0xF0 is light in pixels 0..3 and dark in pixels 4..7, so in the device's set-is-dark form
    // only x 4..7 are set.
    EXPECT_EQ(bits(0, 0, 10), "0000111100");
}

}  // namespace
