// Dots, clears, the frame every action follows (current device, cancellation) and the
// colour-system errors.
#include <climits>

#include "kavel/contour_set.h"
#include "plotcfg/exception.h"
#include "raster_fixture.h"

namespace {

// Drives the raster device's drawing actions on a small page through the fixture's device,
// rendition and plot status. Each test first calls make_page with a colour system, the page maxima
// and optionally a resolution, then runs an action and compares what was stored. Device y is
// flipped onto raster rows (row = kMaxY - y), so written() and cell() work in raster column and
// row while at() takes device coordinates. kMaxX and kMaxY are the largest coordinates on the
// page, which is therefore 40 by 30 pixels.
constexpr int kMaxX = 39;
// With kMaxY = 29, device y 0 is raster row 29 and device y 29 is raster row 0.
constexpr int kMaxY = 29;

using DotDevice = RasterDevice;

// Covers the two opposite corners, then one point past each edge plus the extreme int pair, none
// of which may write a pixel.
TEST_F(DotDevice, SingleDotsLandOnTheFlippedRowAndOutsideDotsAreIgnored)
{
    make_page(kColorSystemIndex8, kMaxX, kMaxY);
    rendition.set_color_index(7);
    const KT_DCI_Point corners[] = {{0, 0, 0}, {kMaxX, kMaxY, 0}};
    for (const KT_DCI_Point& p : corners)
        raster_plotter_draw_dci_dot(device, &rendition, &p, nullptr);
    // (0, 0) lands on raster row kMaxY and (kMaxX, kMaxY) on raster row 0, which shows the flip.
    EXPECT_EQ(written(), (RasterCells{{0, kMaxY}, {kMaxX, 0}}));

    const KT_DCI_Point outside[] = {
        {-1, 5, 0}, {5, kMaxY + 1, 0}, {kMaxX + 1, 0, 0}, {0, -1, 0}, {INT_MIN, INT_MAX, 0}};
    for (const KT_DCI_Point& p : outside)
        raster_plotter_draw_dci_dot(device, &rendition, &p, nullptr);
    // The count is still 2, so none of the five outside points wrote a pixel.
    EXPECT_EQ(written().size(), 2u);
    // cell() takes raster coordinates, so (0, kMaxY) is the dot drawn at device (0, 0) with the
    // rendition's index 7.
    EXPECT_EQ(cell(0, kMaxY), 7u);
}

// What a dot stores, by colour system, from the rendition's colour or the given colour.
TEST_F(DotDevice, ThirtyTwoBitDotsStoreRedLowWithBlackAndWhiteExchanged)
{
    // Each case passes its colour explicitly, so the rendition's colour is not used until the last
    // check.
    make_page(kColorSystemRgb32, kMaxX, kMaxY);
    struct Case {
        std::uint32_t colour;
        std::uint32_t stored;
    };
    const Case cases[] = {
        {0x00000000u, 0x00FFFFFFu},  // black: bytes 255, 255, 255, 0
        {0xFFFFFFFFu, 0xFF000000u},  // white: bytes 0, 0, 0, 255
        {0x00FF0000u, 0x000000FFu},  // red: byte 0 = 255
        {0x00010101u, 0x00010101u},  // dark grey unchanged
        {0x12345678u, 0x12785634u},  // red and blue exchanged, top byte kept
    };
    // Each case draws in its own column on device row 3, so the results do not overwrite each
    // other.
    int x = 0;
    for (const Case& c : cases) {
        const KT_DCI_Point p{x, 3, 0};
        raster_plotter_draw_dci_dot(device, &rendition, &p, &c.colour);
        EXPECT_EQ(at(x, 3), c.stored) << std::hex << c.colour;
        ++x;
    }
    // Green sits in the middle byte, which the red and blue exchange leaves in place, so the
    // stored value equals the rendition's colour.
    rendition.set_color(0x0000FF00u);
    const KT_DCI_Point p{20, 3, 0};
    raster_plotter_draw_dci_dot(device, &rendition, &p, nullptr);
    EXPECT_EQ(at(20, 3), 0x0000FF00u) << "without a given colour the rendition's";
}

// The given colour 0x00ABCD2A keeps only its low byte 0x2A, and a null given colour falls back to
// the rendition's index 9.
TEST_F(DotDevice, IndexDotsTakeTheGivenColoursLowByte)
{
    make_page(kColorSystemIndex8, kMaxX, kMaxY);
    rendition.set_color_index(9);
    const std::uint32_t given = 0x00ABCD2Au;
    const KT_DCI_Point a{1, 1, 0};
    const KT_DCI_Point b{2, 1, 0};
    raster_plotter_draw_dci_dot(device, &rendition, &a, &given);
    raster_plotter_draw_dci_dot(device, &rendition, &b, nullptr);
    EXPECT_EQ(at(1, 1), 0x2Au);
    EXPECT_EQ(at(2, 1), 9u);
}

// A white back sets the bit only for the black dot; a black back sets it for red and white and
// clears it for black.
TEST_F(DotDevice, BitonalDotsFollowTheBackColour)
{
    struct Case {
        const char* what;
        std::uint32_t back;
        std::uint32_t colour;
        std::uint32_t bit;
    };
    const Case cases[] = {
        {"white back, black dot", 0xFFFFFFFFu, 0x00000000u, 1}, {"white back, red dot", 0xFFFFFFFFu, 0x00FF0000u, 0},
        {"white back, white dot", 0xFFFFFFFFu, 0x00FFFFFFu, 0}, {"black back, red dot", 0xFF000000u, 0x00FF0000u, 1},
        {"black back, white dot", 0xFF000000u, 0x00FFFFFFu, 1}, {"black back, black dot", 0xFF000000u, 0xFF000000u, 0},
    };
    make_page(kColorSystemBitonal, kMaxX, kMaxY);
    for (const Case& c : cases) {
        device->m_back_color = c.back;
        // Raster row kMaxY - 4 is device y 4. Writing the opposite bit first means the check below
        // only passes if the dot actually wrote its bit.
        device->m_raster.m_context->put1(4, kMaxY - 4, 1 - static_cast<int>(c.bit));  // the opposite first
        const KT_DCI_Point p{4, 4, 0};
        raster_plotter_draw_dci_dot(device, &rendition, &p, &c.colour);
        EXPECT_EQ(at(4, 4), c.bit) << c.what;
    }
}

// The clip is the rectangle 10..12 by 10..12. The inside point lies on its top edge at y 12, and
// the outside point lies one column to the right of it.
TEST_F(DotDevice, ClippedSingleDotIsWrittenOnlyInsideTheClip)
{
    make_page(kColorSystemIndex8, kMaxX, kMaxY);
    rendition.set_color_index(3);
    rendition.set_clip_contour_set(make_rectangle_clip(10, 10, 12, 12));
    const KT_DCI_Point inside{11, 12, 0};
    const KT_DCI_Point outside{13, 11, 0};
    raster_plotter_draw_dci_dot(device, &rendition, &inside, nullptr);
    raster_plotter_draw_dci_dot(device, &rendition, &outside, nullptr);
    // Only the inside dot is stored, at raster row kMaxY - 12 = 17.
    EXPECT_EQ(written(), (RasterCells{{11, kMaxY - 12}}));
    // After the dot the clip contour set's count is back to 1, the rendition's own reference.
    EXPECT_EQ(rendition.get_clip_contour_set()->get_count(), 1) << "the dot's reference is given back";
}

// Block dots above 400 dpi: which raster pixels a dot covers, edges clamping the block.
struct BlockCase {
    // Names the instance of the parameterised test.
    const char* name;
    int dpi;
    int x;
    int y;
    // The expected block's first column and first raster row, after clamping. size is its edge
    // length in pixels.
    int first_column;
    int first_row;
    int size;
};

// Runs the RasterDevice fixture once per BlockCase.
class BlockDots : public RasterDevice, public ::testing::WithParamInterface<BlockCase> {};

TEST_P(BlockDots, CoverTheClampedBlock)
{
    const BlockCase& c = GetParam();
    // The resolution given here chooses the block size: 4 by 4 at 720 dpi and 2 by 2 from 401 to
    // 600 dpi.
    make_page(kColorSystemIndex8, kMaxX, kMaxY, c.dpi);
    rendition.set_color_index(1);
    const KT_DCI_Point p{c.x, c.y, 0};
    // The rendition gives index 1 and no colour is passed, so every pixel of the block should hold
    // index 1.
    raster_plotter_draw_over400dpi_dci_dot(device, &rendition, &p, nullptr);
    RasterCells expected;
    for (int i = 0; i < c.size; ++i)
        for (int j = 0; j < c.size; ++j)
            if (c.first_column + i >= 0)
                expected.insert({c.first_column + i, c.first_row + j});
    EXPECT_EQ(written(), expected);
}

INSTANTIATE_TEST_SUITE_P(Blocks, BlockDots,
                         ::testing::Values(
                             // 720 dpi: host x - 1 .. x + 2 and y - 1 .. y + 2.
                             BlockCase{"At720Inside", 720, 10, 10, 9, kMaxY - 12, 4},
                             BlockCase{"At720RightEdge", 720, kMaxX, 5, kMaxX - 3, kMaxY - 7, 4},
                             BlockCase{"At720Bottom", 720, 5, 0, 4, kMaxY - 3, 4},
                             BlockCase{"At720Top", 720, 5, kMaxY, 4, 0, 4},
                             BlockCase{"At720LeftEdge", 720, 0, 5, 0, kMaxY - 7, 4},
                             BlockCase{"At720FarLeftDrawsNothing", 720, -5, 5, -5, kMaxY - 7, 4},
                             BlockCase{"At720HalfOffLeft", 720, -2, 5, -2, kMaxY - 7, 4},
                             BlockCase{"At720FarBelowClampsToBottom", 720, 5, INT_MIN, 4, kMaxY - 3, 4},
                             BlockCase{"At720FarAboveClampsToTop", 720, 5, INT_MAX, 4, 0, 4},
                             // 401 to 600 dpi: host x .. x + 1 and y .. y + 1.
                             BlockCase{"At600Inside", 600, 10, 10, 10, kMaxY - 11, 2},
                             BlockCase{"At600Top", 600, 5, kMaxY, 5, 0, 2},
                             BlockCase{"At600RightEdge", 600, kMaxX, 5, kMaxX - 1, kMaxY - 6, 2},
                             BlockCase{"At600Bottom", 600, 5, 0, 5, kMaxY - 1, 2},
                             BlockCase{"At401FarRight", 401, INT_MAX, 5, kMaxX - 1, kMaxY - 6, 2}),
                         [](const auto& info) { return std::string(info.param.name); });

// Only the overlap of the 720 dpi block and the clip is written: columns 11..12 and device rows
// 9..10, four pixels.
TEST_F(DotDevice, ClippedBlockDotWritesExactlyThePixelsInsideTheClip)
{
    make_page(kColorSystemIndex8, kMaxX, kMaxY, 720);
    rendition.set_color_index(1);
    // The block of (10, 10) covers host 9..12 x 9..12; the clip keeps x 11..14, y 8..10.
    rendition.set_clip_contour_set(make_rectangle_clip(11, 8, 14, 10));
    const KT_DCI_Point p{10, 10, 0};
    raster_plotter_draw_over400dpi_dci_dot(device, &rendition, &p, nullptr);
    RasterCells expected;
    for (int x = 11; x <= 12; ++x)
        for (int y = 9; y <= 10; ++y)
            expected.insert({x, kMaxY - y});
    EXPECT_EQ(written(), expected);
}

// For each of the three colour systems, one dot is drawn and then cleared.
TEST_F(DotDevice, ClearMakesEveryPixelTheZeroPixelAgain)
{
    for (std::int32_t system : {kColorSystemIndex8, kColorSystemRgb32, kColorSystemBitonal}) {
        make_page(system, kMaxX, kMaxY);
        device->m_back_color = 0xFFFFFFFFu;
        // Black with a white back gives a non-zero pixel in RGB32 (stored as 0x00FFFFFF) and in
        // bitonal (bit 1). In index 8 it gives index 0, which is already the zero pixel, so the
        // non-empty check is skipped there.
        const std::uint32_t colour = 0x00000000u;
        const KT_DCI_Point p{3, 3, 0};
        raster_plotter_draw_dci_dot(device, &rendition, &p, &colour);
        if (system != kColorSystemIndex8) {
            ASSERT_FALSE(written().empty());
        }
        raster_plotter_clear_drawing_buffer(device);
        EXPECT_TRUE(written().empty()) << "colour system " << system;
        // Clearing frees the image's tiles rather than writing zero into them.
        EXPECT_EQ(device->m_raster.m_image->allocatedTiles(), 0u);
    }
}

// Each action, including ones that draw nothing (a dot off the page, a polytriangle with zero
// points), must set g_current_driver to its device.
TEST_F(DotDevice, EveryActionRegistersItsDeviceAsTheCurrentOne)
{
    make_page(kColorSystemRgb32, kMaxX, kMaxY);
    const KT_DCI_Point p{1, 1, 0};
    const auto check = [&](const char* what, auto&& action) {
        // The global is reset before each action, so each check only passes if that action set it.
        g_current_driver = nullptr;
        action();
        EXPECT_EQ(g_current_driver, device) << what;
    };
    check("dot", [&] { raster_plotter_draw_dci_dot(device, &rendition, &p, nullptr); });
    check("block dot", [&] { raster_plotter_draw_over400dpi_dci_dot(device, &rendition, &p, nullptr); });
    check("dot outside", [&] {
        const KT_DCI_Point out{-9, -9, 0};
        raster_plotter_draw_dci_dot(device, &rendition, &out, nullptr);
    });
    check("polytriangle", [&] { raster_plotter_draw_dci_polytriangle(device, &rendition, 0, nullptr); });
    check("clear", [&] { raster_plotter_clear_drawing_buffer(device); });
    check("rgb32", [&] { raster_plotter_draw_rgb32_image(device, &rendition, &p, &p, 4, nullptr); });
    // Reset so later tests do not see this device as the current one.
    g_current_driver = nullptr;
}

// After a cancellation the actions free the page raster and draw nothing; the clear action
// then finds no image and does nothing either.
TEST_F(DotDevice, AfterACancellationEveryActionStops)
{
    make_page(kColorSystemIndex8, kMaxX, kMaxY, 720);
    // The dot is the first action after the cancel, so it is the one that frees the raster.
    status.cancel();
    const KT_DCI_Point p{5, 5, 0};
    raster_plotter_draw_dci_dot(device, &rendition, &p, nullptr);
    EXPECT_EQ(device->m_raster.m_image, nullptr) << "the page raster is freed";
    EXPECT_EQ(device->m_raster.m_context, nullptr);

    const std::uint8_t row[4] = {1, 2, 3, 4};
    const KT_DCI_Point end{8, 5, 0};
    // Every later action runs with the image and context already null and must neither crash nor
    // make a new raster.
    raster_plotter_draw_over400dpi_dci_dot(device, &rendition, &p, nullptr);
    raster_plotter_draw_index8_image(device, &rendition, &p, &end, 4, row);
    raster_plotter_draw_rgb32_image(device, &rendition, &p, &end, 16, row);
    raster_plotter_draw_dci_polytriangle(device, &rendition, 0, nullptr);
    raster_plotter_clear_drawing_buffer(device);
    EXPECT_EQ(device->m_raster.m_image, nullptr);
    // The current device is still registered even though nothing was drawn.
    EXPECT_EQ(g_current_driver, device);
    g_current_driver = nullptr;
}

TEST_F(DotDevice, WithoutAPlotStatusNothingIsCancelled)
{
    make_page(kColorSystemIndex8, kMaxX, kMaxY);
    // A null plot status means there is no cancellation to check, so the dot is drawn normally.
    device->m_plot_status = nullptr;
    rendition.set_color_index(4);
    const KT_DCI_Point p{2, 2, 0};
    raster_plotter_draw_dci_dot(device, &rendition, &p, nullptr);
    EXPECT_EQ(at(2, 2), 4u);
}

struct BadSystemCase {
    const char* name;
    const char16_t* location;
    // Calls one action on the device. The rendition is ignored by the clear case.
    void (*act)(RASTER_Driver*, const KT_Rendition*);
};

class BadColorSystem : public RasterDevice, public ::testing::WithParamInterface<BadSystemCase> {};

TEST_P(BadColorSystem, RaisesTheSevereDeviceError)
{
    make_page(kColorSystemRgb32, kMaxX, kMaxY, 720);
    // 3 is not one of the colour systems these actions handle, so each action must throw.
    device->m_color_system = 3;
    try {
        GetParam().act(device, &rendition);
        FAIL() << "no exception";
    } catch (const KT_Severe_Error& e) {
        // Every action raises message 102, with the action's own name as the location.
        EXPECT_EQ(e.get_message_id(), 102);
        EXPECT_EQ(std::u16string(e.get_location()), std::u16string(GetParam().location));
        EXPECT_EQ(std::u16string(e.get_revision()), u"$Workfile: rasterdraw $ $Revision: 33 $");
    }
    // No pixel is written before the error is raised.
    EXPECT_TRUE(written().empty());
}

INSTANTIATE_TEST_SUITE_P(Actions, BadColorSystem,
                         ::testing::Values(BadSystemCase{"Dot", u"raster_plotter_draw_dci_dot",
                                                         [](RASTER_Driver* d, const KT_Rendition* r) {
                                                             const KT_DCI_Point p{1, 1, 0};
                                                             raster_plotter_draw_dci_dot(d, r, &p, nullptr);
                                                         }},
                                           // The block dot throws before its block, even for a point off the page.
                                           BadSystemCase{"BlockDot", u"raster_plotter_draw_over400dpi_dci_dot",
                                                         [](RASTER_Driver* d, const KT_Rendition* r) {
                                                             const KT_DCI_Point p{-100, -100, 0};
                                                             raster_plotter_draw_over400dpi_dci_dot(d, r, &p, nullptr);
                                                         }},
                                           BadSystemCase{"Clear", u"raster_plotter_clear_drawing_buffer",
                                                         [](RASTER_Driver* d, const KT_Rendition*) {
                                                             raster_plotter_clear_drawing_buffer(d);
                                                         }}),
                         [](const auto& info) { return std::string(info.param.name); });

// A single dot off the page is dropped before the colour system is checked, so it does not throw,
// unlike the block dot case above.
TEST_F(DotDevice, BadColorSystemSingleDotOffThePageIsSimplyDropped)
{
    make_page(kColorSystemRgb32, kMaxX, kMaxY);
    device->m_color_system = 3;
    const KT_DCI_Point p{-1, 1, 0};
    EXPECT_NO_THROW(raster_plotter_draw_dci_dot(device, &rendition, &p, nullptr));
}

// A tile of the page raster that cannot be had is the host's memory error, not a crash; what
// was drawn stays and the raster stays usable.
TEST_F(DotDevice, TileAllocationFailureIsTheMemoryError)
{
    make_page(kColorSystemRgb32, kMaxX, kMaxY);
    const KT_DCI_Point first{1, 1, 0};
    raster_plotter_draw_dci_dot(device, &rendition, &first, nullptr);
    Ivra::Testing::armFault(Ivra::Testing::Fault::TileAllocation);
    // The far corner is in a different tile from (1, 1), so drawing there needs a new tile, which
    // the armed fault makes fail.
    const KT_DCI_Point far{kMaxX, kMaxY, 0};  // another tile
    try {
        raster_plotter_draw_dci_dot(device, &rendition, &far, nullptr);
        FAIL() << "no exception";
    } catch (const KT_Error& e) {
        // The test expects message 100 from the dot action's location.
        EXPECT_EQ(e.get_message_id(), 100);
        EXPECT_EQ(std::u16string(e.get_location()), u"raster_plotter_draw_dci_dot");
    }
    // The pixel drawn before the failure is still stored.
    EXPECT_EQ(at(1, 1), 0x00FFFFFFu);
    // The retry succeeds, so the armed fault did not outlast the failed allocation.
    raster_plotter_draw_dci_dot(device, &rendition, &far, nullptr);
    EXPECT_EQ(at(kMaxX, kMaxY), 0x00FFFFFFu);
}

}  // namespace

namespace {

// A strip through the host's real polygon fill, which draws through the device's own RGB32
// row action.
TEST_F(DotDevice, TriangleStripIsFilledThroughTheHostsFill)
{
    make_page(kColorSystemRgb32, kMaxX, kMaxY);
    // With the RGB32 image action installed as the row action, the host's fill writes whole rows
    // through it.
    device->set_action(KT_ACTION_DRAW_RGB32_IMAGE, raster_plotter_draw_rgb32_image, nullptr);
    rendition.set_color(0x00FF0000u);  // red
    // As a strip, the four points give two triangles that together fill the square 5..15 by 5..15.
    const KT_DCI_Point strip[4] = {{5, 5, 0}, {15, 5, 0}, {5, 15, 0}, {15, 15, 0}};
    raster_plotter_draw_dci_polytriangle(device, &rendition, 4, strip);
    // The top byte is masked off so only the colour bytes are checked.
    EXPECT_EQ(at(10, 10) & 0x00FFFFFFu, 0x000000FFu) << "stored with red in the low byte";
    for (const RasterCell& c : written()) {
        // Turns the raster row back into device y, to check that no pixel lies outside the square.
        const int y = kMaxY - c.second;
        EXPECT_TRUE(c.first >= 5 && c.first <= 15 && y >= 5 && y <= 15) << c.first << ", " << y;
    }
}

}  // namespace
