// The host renderer: lines, polygons, dots, clears and images handed to a device's actions.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <random>
#include <memory>
#include <string>
#include <vector>

#include "kavel/contour_set.h"
#include "kavel/host_renderer.h"
#include "kavel/rendition.h"
#include "kavel/shared_image.h"
#include "kavel/standard_draw.h"
#include "test_device.h"

namespace {

// The endpoints and width are doubles, so the cases cover fractional ends and widths under one
// pixel.
struct Line_Case {
    std::string name;
    double x0, y0, x1, y1, width;
    Pixel_Set expected;
};

// Both corners are inclusive: box(5, 3, 5, 20) is 18 pixels of column 5.
Pixel_Set box(int x0, int y0, int x1, int y1)
{
    Pixel_Set set;
    for (int y = y0; y <= y1; ++y)
        for (int x = x0; x <= x1; ++x)
            set.emplace(x, y);
    return set;
}

TEST(DrawHostHostRenderer, LinesCoverWholePixelsAcrossTheirMajorAxis)
{
    // The hairline of width 0.2 still gets one whole column. Width 4 round x 10 gives columns
    // 8..11. Ends at 2.4 and 29.6 give columns 2..29, and y 10.4 and 10.2 give row 10. A point of
    // width 3 gives the 3 x 3 box round (5, 5), and a point of width 0 gives one pixel.
    const Line_Case cases[] = {
        {"vertical_hairline", 5, 2, 5, 20, 0.2, box(5, 3, 5, 20)},
        {"vertical_width_4", 10, 20, 10, 5, 4, box(8, 6, 11, 20)},
        {"horizontal_width_3", 2, 10, 30, 10, 3, box(2, 9, 29, 11)},
        {"rounded_ends", 2.4, 10.4, 29.6, 10.2, 1, box(2, 10, 29, 10)},
        {"point_width_3", 5, 5, 5, 5, 3, box(4, 4, 6, 6)},
        {"point_hairline", 7, 7, 7, 7, 0, box(7, 7, 7, 7)},
    };
    for (const auto& c : cases) {
        Test_Device device(40, 40, 1, Test_Device::Rows::rgb32);
        // With the strip action installed, each line must become exactly one strip call.
        device.install_polytriangle();
        KT_Host_Renderer renderer(&device);
        renderer.line(KT_Rendition(), c.x0, c.y0, c.x1, c.y1, c.width);
        EXPECT_EQ(device.written(), c.expected) << c.name;
        EXPECT_EQ(device.count_calls(KT_ACTION_DRAW_DCI_POLYTRIANGLE), 1) << c.name;
        EXPECT_EQ(device.most_writes(), 1) << c.name;
    }
}

TEST(DrawHostHostRenderer, SlantedLinesHaveNoGaps)
{
    struct Slant {
        double x1, y1, width;
    };
    // Each slant is an offset from (5, 5). Slant{39, 1, 1} is nearly horizontal, and Slant{13, 40,
    // 1} is steep.
    for (const Slant s : {Slant{40, 20, 1}, Slant{40, 20, 2}, Slant{13, 40, 1}, Slant{37, 39, 3}, Slant{39, 1, 1}}) {
        Test_Device device(50, 50, 1, Test_Device::Rows::rgb32);
        device.install_polytriangle();
        KT_Host_Renderer(&device).line(KT_Rendition(), 5, 5, 5 + s.x1, 5 + s.y1, s.width);
        // Every row (or column) the line crosses holds the same number of pixels.
        const bool x_major = s.x1 > s.y1;
        std::map<int, int> per_line;
        for (const auto& p : device.written())
            ++per_line[x_major ? p.first : p.second];
        // A line crossing along columns or rows must touch exactly that many of them. For example,
        // the offset (40, 20) must touch 40 columns.
        const int along = static_cast<int>(x_major ? s.x1 : s.y1);
        EXPECT_EQ(per_line.size(), static_cast<std::size_t>(along)) << s.x1 << "," << s.y1;
        // The first column or row sets the thickness. Every other one must match it, so a gap or a
        // bulge anywhere shows up as a different count.
        int thickness = per_line.begin()->second;
        EXPECT_GE(thickness, 1);
        for (const auto& [line, count] : per_line)
            EXPECT_EQ(count, thickness) << s.x1 << "," << s.y1 << " at " << line;
    }
}

TEST(DrawHostHostRenderer, PolygonsBecomeTrianglesOfTheDevicesStripAction)
{
    // The third shape has a corner (10, 2) lying on a straight edge, and it repeats its first
    // point at the end.
    const std::vector<KT_DCI_Point> shapes[] = {
        {{2, 2, 0}, {30, 2, 0}, {30, 10, 0}, {12, 10, 0}, {12, 30, 0}, {2, 30, 0}},  // an L
        {{5, 5, 0}, {35, 8, 0}, {20, 14, 0}, {33, 33, 0}, {4, 25, 0}, {11, 15, 0}},  // concave
        {{2, 2, 0}, {10, 2, 0}, {20, 2, 0}, {20, 20, 0}, {2, 20, 0}, {2, 2, 0}},     // straight corner, closed
    };
    for (std::size_t s = 0; s < std::size(shapes); ++s) {
        const auto& shape = shapes[s];
        Test_Device device(40, 40, 1, Test_Device::Rows::rgb32);
        device.install_polytriangle();
        KT_Host_Renderer(&device).polygon(KT_Rendition(), shape.data(), static_cast<std::int32_t>(shape.size()));
        Test_Device whole(40, 40, 1, Test_Device::Rows::rgb32);
        // The whole polygon through the standard fill is the reference coverage for the triangles.
        KD_Fill_2DI_Polygon(&whole, nullptr, static_cast<std::int32_t>(shape.size()), shape.data(), 1, 1, false, false);
        EXPECT_EQ(device.written(), whole.written()) << "shape " << s;
        EXPECT_EQ(device.most_writes(), 1) << "shape " << s;
        int triangles = 0;
        for (const Action_Call& call : device.calls())
            if (call.action == KT_ACTION_DRAW_DCI_POLYTRIANGLE) {
                // Each strip-action call is expected to record a stride of 3.
                EXPECT_EQ(call.stride, 3);
                ++triangles;
            }
        EXPECT_GE(triangles, 2) << "shape " << s;
    }
}

// The bow tie's edges (2,2)-(30,30) and (30,2)-(2,30) cross at (16, 16). triangulate must refuse
// it and leave no triangles, and polygon must still fill it without using the strip action.
TEST(DrawHostHostRenderer, SelfCrossingPolygonIsFilledWhole)
{
    const KT_DCI_Point bow_tie[4] = {{2, 2, 0}, {30, 30, 0}, {30, 2, 0}, {2, 30, 0}};
    std::vector<KT_DCI_Point> triangles;
    EXPECT_FALSE(KT_Host_Renderer::triangulate(bow_tie, 4, triangles));
    EXPECT_TRUE(triangles.empty());
    Test_Device device(40, 40, 1, Test_Device::Rows::rgb32);
    device.install_polytriangle();
    KT_Host_Renderer(&device).polygon(KT_Rendition(), bow_tie, 4);
    EXPECT_EQ(device.count_calls(KT_ACTION_DRAW_DCI_POLYTRIANGLE), 0);
    // Both lobes (left and right of the crossing), nothing above or below it.
    const Pixel_Set written = device.written();
    // (10, 16) and (22, 16) lie in the left and right lobes. (16, 10) and (16, 22) lie in the
    // wedges above and below the crossing, which are outside.
    EXPECT_EQ(written.count({10, 16}), 1u);
    EXPECT_EQ(written.count({22, 16}), 1u);
    EXPECT_EQ(written.count({16, 10}), 0u);
    EXPECT_EQ(written.count({16, 22}), 0u);

    // With a clip only the part inside it.
    auto* clip = new KT_Contour_Set_Data;
    clip->add_rectangle(0, 0, 12, 40);
    KT_Rendition clipped;
    clipped.set_clip_contour_set(clip);
    Test_Device left(40, 40, 1, Test_Device::Rows::rgb32);
    KT_Host_Renderer(&left).polygon(clipped, bow_tie, 4);
    // Clip boundaries count as inside, so column 12, the rectangle's right edge, is kept.
    Pixel_Set expected;
    for (const auto& p : written)
        if (p.first <= 12)
            expected.insert(p);
    EXPECT_EQ(left.written(), expected);
}

// The 0..30 square clipped to 10..20 keeps 11 x 11 = 121 pixels, since all four clip edges are
// inclusive.
TEST(DrawHostHostRenderer, ClippedPolygonGoesThroughTheStandardRoutine)
{
    auto* clip = new KT_Contour_Set_Data;
    clip->add_rectangle(10, 10, 20, 20);
    KT_Rendition rendition;
    rendition.set_clip_contour_set(clip);
    Test_Device device(40, 40, 1, Test_Device::Rows::rgb32);
    device.install_polytriangle();
    const KT_DCI_Point square[4] = {{0, 0, 0}, {30, 0, 0}, {30, 30, 0}, {0, 30, 0}};
    KT_Host_Renderer(&device).polygon(rendition, square, 4);
    EXPECT_EQ(device.written(), box(10, 10, 20, 20));
}

TEST(DrawHostHostRenderer, DotsClearsAndImagesUseTheInstalledActions)
{
    Test_Device device(20, 20, 1, Test_Device::Rows::rgb32);
    KT_Host_Renderer renderer(&device);
    KT_Rendition rendition;
    // The rendition's colour is red. A dot given its own colour pointer uses that colour instead.
    rendition.set_color(0x00FF0000);
    const std::uint32_t blue = 0x000000FF;
    renderer.dot(rendition, KT_DCI_Point{3, 4, 0});
    renderer.dot(rendition, KT_DCI_Point{5, 6, 0}, &blue);
    renderer.clear();
    EXPECT_EQ(device.count_calls(KT_ACTION_DRAW_DCI_DOT), 2);
    EXPECT_EQ(device.count_calls(KT_ACTION_CLEAR_DRAWING_BUFFER), 1);
    EXPECT_EQ(device.value(3, 4), 0x00FF0000u);
    EXPECT_EQ(device.value(5, 6), 0x000000FFu);

    // Without a dot action the dot goes to the row action; a clipped-out dot is not drawn.
    device.reset();
    // Setting a null function removes the dot action, so dots have to fall back to the rgb32 row
    // action.
    device.set_action(KT_ACTION_DRAW_DCI_DOT, static_cast<KT_Action_Function>(nullptr), nullptr);
    renderer.dot(rendition, KT_DCI_Point{7, 8, 0}, &blue);
    // x 21 lies beyond the 20 x 20 device's last column, 20, so this dot makes no call.
    renderer.dot(rendition, KT_DCI_Point{21, 8, 0});
    auto* clip = new KT_Contour_Set_Data;
    clip->add_rectangle(0, 0, 2, 2);
    KT_Rendition clipped(rendition);
    clipped.set_clip_contour_set(clip);
    // (9, 9) lies outside the clip 0..2 and is dropped. (2, 2) is the clip's corner and is drawn.
    renderer.dot(clipped, KT_DCI_Point{9, 9, 0});
    renderer.dot(clipped, KT_DCI_Point{2, 2, 0});
    EXPECT_EQ(device.written(), (Pixel_Set{{7, 8}, {2, 2}}));
    EXPECT_EQ(device.value(7, 8), 0x000000FFu);
    // Two row calls, for (7, 8) and (2, 2): the dot outside the window and the dot outside the
    // clip made none.
    EXPECT_EQ(device.count_calls(KT_ACTION_DRAW_RGB32_IMAGE), 2);

    // Images: action 91 when installed, the standard routine otherwise; the same pixels.
    const std::uint32_t words[4] = {1, 2, 3, 4};
    // The unique_ptr deletes the image when the test ends. 8 is the row stride in bytes: 2 words
    // of 4 bytes.
    std::unique_ptr<KT_Shared_Image, void (*)(KT_Shared_Image*)> image(
        KT_Shared_Image::create_rgb32(2, 2, reinterpret_cast<const std::uint8_t*>(words), 8),
        [](KT_Shared_Image* p) { delete p; });
    Test_Device plain(20, 20, 1, Test_Device::Rows::rgb32);
    Test_Device with_action(20, 20, 1, Test_Device::Rows::rgb32);
    with_action.install_dci_image();
    KT_Host_Renderer(&plain).image(rendition, KT_DCI_Point{4, 4, 0}, *image);
    KT_Host_Renderer(&with_action).image(rendition, KT_DCI_Point{4, 4, 0}, *image);
    EXPECT_EQ(with_action.count_calls(KT_ACTION_DRAW_DCI_IMAGE), 1);
    EXPECT_EQ(plain.count_calls(KT_ACTION_DRAW_DCI_IMAGE), 0);
    EXPECT_EQ(plain.written(), with_action.written());
    // Placed at (4, 4), image row 0 lands on y 4 and row 1 on y 3. Word 4, at row 1 and column 1,
    // therefore ends up at (5, 3).
    EXPECT_EQ(plain.value(5, 3), 4u);
}

TEST(DrawHostHostRenderer, TriangleStripWithoutStripActionUsesTheStandardRoutine)
{
    // Colour system 0 with index8 rows, so what is stored is the rendition's index, 42.
    Test_Device device(20, 20, 0, Test_Device::Rows::index8);
    KT_Rendition rendition;
    rendition.set_color_index(42);
    // The first two triangles form the 10 x 10 square, 100 pixels. The third,
    // (0,10),(10,10),(0,20), adds the rows above it.
    const KT_DCI_Point strip[5] = {{0, 0, 0}, {10, 0, 0}, {0, 10, 0}, {10, 10, 0}, {0, 20, 0}};
    KT_Host_Renderer(&device).triangle_strip(rendition, strip, 5);
    EXPECT_EQ(device.written().size(), 100u + 45u) << "the square and 9 + 8 + ... + 0 pixels of the top triangle";
    EXPECT_EQ(device.most_writes(), 1);
    EXPECT_EQ(device.value(0, 1), 42u);
}

TEST(DrawHostHostRenderer, RowImagesGoToTheActionOfTheirFormatCutToTheWindow)
{
    // A 12 x 3 index8 image whose pixel (k, r) holds 10 * r + k, placed over the left and top
    // edges of a 10 x 10 window.
    std::uint8_t indices[36];
    // Each value encodes its row and column, so a stored value shows which image pixel landed
    // where.
    for (int r = 0; r < 3; ++r)
        for (int k = 0; k < 12; ++k)
            indices[r * 12 + k] = static_cast<std::uint8_t>(10 * r + k);
    std::uint32_t palette[256] = {};
    std::unique_ptr<KT_Shared_Image, void (*)(KT_Shared_Image*)> image(
        KT_Shared_Image::create_index8(12, 3, indices, 12, palette), [](KT_Shared_Image* p) { delete p; });
    Test_Device device(10, 10, 0, Test_Device::Rows::index8);
    // Rows go downward from y 11: row 0 on y 11, outside the window, then row 1 on y 10 and row 2
    // on y 9. Columns start at x -2, so columns 0 and 1 are cut, leaving x 0..9.
    KT_Host_Renderer(&device).row_image(KT_Rendition(), KT_DCI_Point{-2, 11, 0}, *image);
    ASSERT_EQ(device.calls().size(), 1u);
    const Action_Call& call = device.calls()[0];
    EXPECT_EQ(call.action, KT_ACTION_DRAW_INDEX8_IMAGE);
    EXPECT_EQ(call.start.x, 0);
    EXPECT_EQ(call.start.y, 10) << "row 0 lies above the window";
    EXPECT_EQ(call.end.x, 9);
    EXPECT_EQ(call.end.y, 9);
    // A stride of 10 is the 10 drawn columns at one byte each, not the image's 12.
    EXPECT_EQ(call.stride, 10);
    // Row 1, column 2 holds 10 * 1 + 2 = 12. At (9, 9), row 2 and column 11 hold 31.
    EXPECT_EQ(device.value(0, 10), 12u) << "row 1, column 2";
    EXPECT_EQ(device.value(9, 9), 20u + 11u);
    EXPECT_EQ(device.written().size(), 20u);

    // RGB32 rows: tight rows of the drawn columns only.
    std::uint32_t words[4 * 2] = {1, 2, 3, 4, 5, 6, 7, 8};
    std::unique_ptr<KT_Shared_Image, void (*)(KT_Shared_Image*)> rgb(
        KT_Shared_Image::create_rgb32(4, 2, reinterpret_cast<const std::uint8_t*>(words), 16),
        [](KT_Shared_Image* p) { delete p; });
    Test_Device rgb_device(10, 10, 1, Test_Device::Rows::rgb32);
    // Columns 8..11 from x 8 are cut at the window's last column, 10, leaving 3 columns. The
    // stride is 3 * 4 = 12 bytes.
    KT_Host_Renderer(&rgb_device).row_image(KT_Rendition(), KT_DCI_Point{8, 5, 0}, *rgb);
    ASSERT_EQ(rgb_device.calls().size(), 1u);
    EXPECT_EQ(rgb_device.calls()[0].stride, 12);
    EXPECT_EQ(rgb_device.written(), (Pixel_Set{{8, 5}, {9, 5}, {10, 5}, {8, 4}, {9, 4}, {10, 4}}));
    // (8, 4) is row 1, column 0: words[4], which is 5.
    EXPECT_EQ(rgb_device.value(8, 4), 5u);

    // Bitonal rows of another format than the device's come back to the host's routine.
    const std::uint8_t bits[2] = {0xC0, 0x00};
    std::unique_ptr<KT_Shared_Image, void (*)(KT_Shared_Image*)> light(
        KT_Shared_Image::create_bitonal(4, 2, bits, 1, KT_Bitonal_Format{1, 1}), [](KT_Shared_Image* p) { delete p; });
    Test_Device bitonal(10, 10, 2, Test_Device::Rows::bitonal, 3);
    // Placed at (0, 1), row 0 lands on y 1 and row 1 on y 0. Set bits give 0 there and clear bits
    // give 1 in the device's format.
    KT_Host_Renderer(&bitonal).row_image(KT_Rendition(), KT_DCI_Point{0, 1, 0}, *light);
    EXPECT_EQ(bitonal.value(0, 1), 0u) << "set is light: white, a clear bit in format 3";
    EXPECT_EQ(bitonal.value(2, 1), 1u);
    EXPECT_EQ(bitonal.value(3, 0), 1u);

    // No action of the image's format: the standard conversion.
    Test_Device other(10, 10, 1, Test_Device::Rows::rgb32);
    KT_Host_Renderer(&other).row_image(KT_Rendition(), KT_DCI_Point{0, 1, 0}, *light);
    // The same image on rgb32 rows: the set bit at (0, 1) becomes white and the clear bit at (2,
    // 1) becomes black.
    EXPECT_EQ(other.value(0, 1), 0x00FFFFFFu);
    EXPECT_EQ(other.value(2, 1), 0x00000000u);
}

// Random simple polygons (corners sorted by angle around a centre): cut into triangles, they
// cover what the whole polygon covers, each pixel once.
TEST(DrawHostHostRenderer, RandomSimplePolygonsTriangulateExactly)
{
    std::mt19937 random(5);
    // The corners are sorted by angle round (30, 30), each at its own radius. Before rounding this
    // gives a star-shaped polygon that never crosses itself.
    std::uniform_real_distribution<double> angle(0.0, 6.283185307179586), radius(3.0, 28.0);
    std::uniform_int_distribution<int> corners(3, 14);
    for (int round = 0; round < 40; ++round) {
        std::vector<double> angles(static_cast<std::size_t>(corners(random)));
        for (double& a : angles)
            a = angle(random);
        std::sort(angles.begin(), angles.end());
        std::vector<KT_DCI_Point> polygon;
        for (double a : angles) {
            const double r = radius(random);
            // Rounding to whole pixels can make corners coincide or edges touch. triangulate then
            // refuses the polygon, and the round is skipped below.
            polygon.push_back(KT_DCI_Point{static_cast<std::int32_t>(std::lround(30 + r * std::cos(a))),
                                           static_cast<std::int32_t>(std::lround(30 + r * std::sin(a))), 0});
        }
        std::vector<KT_DCI_Point> triangles;
        if (!KT_Host_Renderer::triangulate(polygon.data(), static_cast<std::int32_t>(polygon.size()), triangles))
            continue;  // rounding made it touch itself: filled whole, tested elsewhere
        Test_Device device(60, 60, 1, Test_Device::Rows::rgb32);
        device.install_polytriangle();
        // The renderer triangulates with the strip action installed, and the result must equal the
        // direct fill of the whole polygon.
        KT_Host_Renderer(&device).polygon(KT_Rendition(), polygon.data(), static_cast<std::int32_t>(polygon.size()));
        Test_Device whole(60, 60, 1, Test_Device::Rows::rgb32);
        KD_Fill_2DI_Polygon(&whole, nullptr, static_cast<std::int32_t>(polygon.size()), polygon.data(), 1, 1, false,
                            false);
        EXPECT_EQ(device.written(), whole.written()) << "round " << round;
        EXPECT_LE(device.most_writes(), 1) << "round " << round;
    }
}

}  // namespace
