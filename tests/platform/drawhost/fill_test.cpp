// Polygon and triangle fill: exact coverage by the top-left rule, no pixel twice where
// triangles meet, clipping, the window, and the row form of each colour system.
#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "kavel/contour_set.h"
#include "kavel/rendition.h"
#include "kavel/standard_draw.h"
#include "test_device.h"

namespace {

// Hands the three vertices to the standard polygon fill as a closed polygon of three points. The
// trailing arguments stay the same for every triangle test, so only the vertices and the rendition
// vary between cases.
void fill_triangle(Test_Device& device, const KT_Rendition& rendition, KT_DCI_Point a, KT_DCI_Point b, KT_DCI_Point c)
{
    // The fill takes a pointer and a count, so the vertices are copied into a local array that
    // stays alive for the whole call.
    const KT_DCI_Point t[3] = {a, b, c};
    KD_Fill_2DI_Polygon(&device, &rendition, 3, t, 1, 36, false, false);
}

// One named triangle. The name is streamed into each failure message so that a failing case can be
// found in the table.
struct Triangle_Case {
    std::string name;
    KT_DCI_Point a, b, c;
};

// Each triangle is filled on a fresh device and must write exactly the pixels of
// reference_triangle that lie in the grid, none of them twice and none outside the grid.
TEST(DrawHostFill, SingleTrianglesMatchTheTopLeftRule)
{
    // "clockwise" is "right_angle" with its vertices in the other order, so both windings must
    // give the same coverage. "negative_side" reaches below zero on both axes, which the in_grid
    // filter below has to cut away.
    const Triangle_Case cases[] = {
        {"right_angle", {0, 0, 0}, {8, 0, 0}, {0, 8, 0}},  {"clockwise", {0, 0, 0}, {0, 8, 0}, {8, 0, 0}},
        {"flat_top", {2, 2, 0}, {12, 9, 0}, {2, 9, 0}},    {"flat_bottom", {5, 1, 0}, {15, 1, 0}, {9, 12, 0}},
        {"thin_sliver", {1, 1, 0}, {30, 2, 0}, {2, 2, 0}}, {"steep", {3, 0, 0}, {4, 30, 0}, {6, 1, 0}},
        {"obtuse", {0, 10, 0}, {30, 12, 0}, {15, 11, 0}},  {"negative_side", {-5, 3, 0}, {10, 20, 0}, {7, -6, 0}},
    };
    for (const auto& c : cases) {
        // A new device per case keeps the write counts of one case out of the next.
        Test_Device device(40, 40, 1, Test_Device::Rows::rgb32);
        KT_Rendition rendition;
        rendition.set_color(0x00123456);
        fill_triangle(device, rendition, c.a, c.b, c.c);
        // reference_triangle can yield pixels outside the 40 x 40 grid, so only those the device
        // can hold are expected.
        Pixel_Set expected;
        for (const auto& p : reference_triangle(c.a, c.b, c.c))
            if (device.in_grid(p.first, p.second))
                expected.insert(p);
        EXPECT_EQ(device.written(), expected) << c.name;
        EXPECT_LE(device.most_writes(), 1) << c.name;
        EXPECT_EQ(device.outside_writes(), 0) << c.name;
    }
}

// Zero-area triangles must not reach the device at all: not even an empty row call is allowed.
TEST(DrawHostFill, DegenerateTrianglesDrawNothing)
{
    const Triangle_Case cases[] = {
        {"collinear", {0, 0, 0}, {5, 5, 0}, {10, 10, 0}},
        {"two_equal", {3, 3, 0}, {3, 3, 0}, {9, 1, 0}},
        {"one_point", {4, 4, 0}, {4, 4, 0}, {4, 4, 0}},
        {"horizontal", {0, 5, 0}, {9, 5, 0}, {3, 5, 0}},
    };
    for (const auto& c : cases) {
        Test_Device device(20, 20, 1, Test_Device::Rows::rgb32);
        fill_triangle(device, KT_Rendition(), c.a, c.b, c.c);
        EXPECT_TRUE(device.calls().empty()) << c.name;
    }
    // Invalid arguments must also do nothing: fewer than three points, a null point array, or a
    // null device.
    Test_Device device(20, 20, 1, Test_Device::Rows::rgb32);
    const KT_DCI_Point two[2] = {{0, 0, 0}, {9, 9, 0}};
    KD_Fill_2DI_Polygon(&device, nullptr, 2, two, 1, 1, false, false);
    KD_Fill_2DI_Polygon(&device, nullptr, 3, nullptr, 1, 1, false, false);
    // With a null device nothing can be recorded, so the emptiness check below really covers only
    // the two calls before this one; this one must simply return.
    KD_Fill_2DI_Polygon(nullptr, nullptr, 3, two, 1, 1, false, false);
    EXPECT_TRUE(device.calls().empty());
}

// A grid of jittered points cut into triangles covers its bounding square exactly once:
// shared edges are drawn by one triangle only and no pixel is left out.
TEST(DrawHostFill, TriangleMeshCoversEveryPixelOnce)
{
    // A fixed seed makes the jitter, and so any failure, repeatable.
    std::mt19937 random(7);
    std::uniform_int_distribution<int> jitter(-3, 3);
    // Six cells of 10 pixels from 5 give a mesh spanning 5..65 on both axes.
    const int cells = 6, size = 10, origin = 5;
    std::vector<std::vector<KT_DCI_Point>> grid(cells + 1, std::vector<KT_DCI_Point>(cells + 1));
    for (int i = 0; i <= cells; ++i)
        for (int j = 0; j <= cells; ++j) {
            // Border points are not jittered, so the outside of the mesh stays the exact square
            // 5..65. Inner points move by at most 3, which is less than half of the 10-pixel
            // spacing, so neighbouring grid points never swap places.
            const bool border_x = i == 0 || i == cells, border_y = j == 0 || j == cells;
            grid[i][j] = KT_DCI_Point{origin + i * size + (border_x ? 0 : jitter(random)),
                                      origin + j * size + (border_y ? 0 : jitter(random)), 0};
        }
    // 80 x 80 holds the whole 5..65 square with room on every side, so no pixel is cut by the
    // window.
    Test_Device device(80, 80, 1, Test_Device::Rows::rgb32);
    KT_Rendition rendition;
    for (int i = 0; i < cells; ++i)
        for (int j = 0; j < cells; ++j) {
            // a, b, c, d go round the cell, so a-c and b-d are its two diagonals.
            const KT_DCI_Point a = grid[i][j], b = grid[i + 1][j], c = grid[i + 1][j + 1], d = grid[i][j + 1];
            // Alternate the diagonal so that both directions of shared edges occur.
            if ((i + j) % 2) {
                // Odd cells are split along a-c, even cells along b-d.
                fill_triangle(device, rendition, a, b, c);
                fill_triangle(device, rendition, a, c, d);
            } else {
                fill_triangle(device, rendition, a, b, d);
                fill_triangle(device, rendition, b, c, d);
            }
        }
    // The top-left rule gives the square columns lo..hi-1 and rows lo+1..hi, that is x 5..64 and y
    // 6..65, 60 x 60 = 3600 pixels. It owns one vertical and one horizontal edge of the square but
    // not the other two.
    const int lo = origin, hi = origin + cells * size;
    Pixel_Set expected;
    for (int y = lo + 1; y <= hi; ++y)
        for (int x = lo; x < hi; ++x)
            expected.emplace(x, y);
    EXPECT_EQ(device.written(), expected);
    // Exactly 1, not at most 1: the mesh must write something, and a shared edge drawn by two
    // triangles would show up here as 2.
    EXPECT_EQ(device.most_writes(), 1);
}

// A fan around a centre covers what the polygon of its rim covers, each pixel once.
TEST(DrawHostFill, FanEqualsItsRimPolygon)
{
    // Eight rim points go once round a region near (40, 40). The polygon they form is convex, so
    // every fan triangle from an inside centre is non-degenerate.
    const std::vector<KT_DCI_Point> rim = {{40, 10, 0}, {60, 18, 0}, {70, 40, 0}, {61, 61, 0},
                                           {40, 70, 0}, {19, 60, 0}, {10, 40, 0}, {20, 19, 0}};
    // The centre (41, 39) lies inside the rim, so the fan triangles tile the rim polygon with no
    // overlap.
    const KT_DCI_Point centre{41, 39, 0};
    Test_Device fan(80, 80, 1, Test_Device::Rows::rgb32);
    // The modulo joins the last rim point back to the first, closing the fan.
    for (std::size_t i = 0; i < rim.size(); ++i)
        fill_triangle(fan, KT_Rendition(), centre, rim[i], rim[(i + 1) % rim.size()]);
    Test_Device whole(80, 80, 1, Test_Device::Rows::rgb32);
    KD_Fill_2DI_Polygon(&whole, nullptr, static_cast<std::int32_t>(rim.size()), rim.data(), 1, 1, true, false);
    EXPECT_EQ(fan.written(), whole.written());
    EXPECT_EQ(fan.most_writes(), 1);
    EXPECT_EQ(whole.most_writes(), 1);
}

// The four points form the triangles (0,0)-(10,0)-(0,4) and (10,0)-(0,4)-(10,4). Their union is
// the 10 x 4 rectangle: 40 pixels.
TEST(DrawHostFill, StripCoversEachPixelOnceAndRunsAreWholeRows)
{
    // Two triangles of a 10 x 4 rectangle: one run per row through the row action.
    const KT_DCI_Point strip[4] = {{0, 0, 0}, {10, 0, 0}, {0, 4, 0}, {10, 4, 0}};
    Test_Device device(20, 20, 1, Test_Device::Rows::rgb32);
    KD_Standard_Draw_DCI_Polytriangle(&device, nullptr, 4, strip);
    EXPECT_EQ(device.written().size(), 40u);
    EXPECT_EQ(device.most_writes(), 1);
    // Four rows, each drawn as a single row call even though two triangles meet on it.
    ASSERT_EQ(device.count_calls(KT_ACTION_DRAW_RGB32_IMAGE), 4);
    for (const Action_Call& call : device.calls()) {
        // Columns 0..9 are the 10 pixels of a row. A stride of 40 is 10 pixels of 4 bytes in
        // rgb32.
        EXPECT_EQ(call.start.x, 0);
        EXPECT_EQ(call.end.x, 9);
        EXPECT_EQ(call.stride, 40);
    }
    // Folded strips overlap themselves: still one write per pixel.
    const KT_DCI_Point folded[4] = {{0, 0, 0}, {10, 0, 0}, {5, 8, 0}, {5, -8, 0}};
    // reset clears what the device recorded, so the write counts below come from the folded strip
    // alone.
    device.reset();
    KD_Standard_Draw_DCI_Polytriangle(&device, nullptr, 4, folded);
    EXPECT_EQ(device.most_writes(), 1);
}

// A strip whose later triangles lie left of earlier ones on the same rows: the union is the
// union of the single triangles.
TEST(DrawHostFill, StripEqualsTheUnionOfItsTriangles)
{
    // Point k, k+1 and k+2 form triangle k, so a strip of n points gives n - 2 triangles. Every
    // vertex here lies inside the 60 x 40 device, which is why the expected union needs no in_grid
    // filter.
    const std::vector<std::vector<KT_DCI_Point>> strips = {
        {{40, 0, 0}, {50, 0, 0}, {45, 20, 0}, {20, 20, 0}, {0, 0, 0}},
        {{0, 0, 0}, {10, 30, 0}, {20, 0, 0}, {30, 30, 0}, {40, 0, 0}, {50, 30, 0}, {5, 15, 0}},
        {{30, 5, 0}, {35, 25, 0}, {5, 10, 0}, {3, 3, 0}, {48, 28, 0}},
    };
    for (std::size_t s = 0; s < strips.size(); ++s) {
        const auto& strip = strips[s];
        Test_Device device(60, 40, 1, Test_Device::Rows::rgb32);
        KD_Standard_Draw_DCI_Polytriangle(&device, nullptr, static_cast<std::int32_t>(strip.size()), strip.data());
        Pixel_Set expected;
        // Same triangle indexing as the fill: three consecutive points per triangle, k running up
        // to n - 3.
        for (std::size_t k = 0; k + 2 < strip.size(); ++k)
            for (const auto& p : reference_triangle(strip[k], strip[k + 1], strip[k + 2]))
                expected.insert(p);
        EXPECT_EQ(device.written(), expected) << "strip " << s;
        EXPECT_EQ(device.most_writes(), 1) << "strip " << s;
    }
}

// The expected pixels are those the unclipped strip writes whose integer point passes
// point_inside. A clipped fill must therefore match the per-pixel test exactly, boundary pixels
// included.
TEST(DrawHostFill, ClippedStripDrawsExactlyThePixelsInsideTheClip)
{
    const KT_DCI_Point strip[5] = {{2, 2, 0}, {40, 4, 0}, {3, 30, 0}, {38, 36, 0}, {20, 39, 0}};
    Test_Device unclipped(50, 50, 1, Test_Device::Rows::rgb32);
    KD_Standard_Draw_DCI_Polytriangle(&unclipped, nullptr, 5, strip);

    // Three clips: a plain square, the whole area with a triangular hole at fractional corners,
    // and a one-contour sliver barely a pixel high.
    const std::vector<std::vector<KT_Point>> clips[] = {
        {{{10, 10, 0}, {30, 10, 0}, {30, 30, 0}, {10, 30, 0}}},
        {{{0, 0, 0}, {50, 0, 0}, {50, 50, 0}, {0, 50, 0}}, {{15.5f, 15.5f, 0}, {25.25f, 15, 0}, {20, 28.75f, 0}}},
        {{{-10, 20, 0}, {60, 21, 0}, {60, 22, 0}}},
    };
    for (std::size_t k = 0; k < std::size(clips); ++k) {
        // The set is created with new and handed to the rendition, which counts a reference to it.
        // The rendition at the end of each iteration gives up that only reference.
        auto* set = new KT_Contour_Set_Data;
        for (const auto& c : clips[k])
            set->add_contour(c.data(), c.size());
        KT_Rendition rendition;
        rendition.set_clip_contour_set(set);
        Test_Device device(50, 50, 1, Test_Device::Rows::rgb32);
        KD_Standard_Draw_DCI_Polytriangle(&device, &rendition, 5, strip);
        Pixel_Set expected;
        // The unclipped strip gives the candidate pixels. The clip only removes pixels, never adds
        // them.
        for (const auto& p : unclipped.written())
            if (set->point_inside(KT_Point{static_cast<float>(p.first), static_cast<float>(p.second), 0}))
                expected.insert(p);
        EXPECT_EQ(device.written(), expected) << "clip " << k;
        EXPECT_EQ(device.most_writes(), 1) << "clip " << k;
        // The fill may take its own reference during the call but must release it. This check has
        // to run while the rendition still holds the set.
        EXPECT_EQ(set->get_count(), 1) << "the fill holds the clip only for the call";
    }
}

// The triangle is far larger than the 30 x 20 window. Both the row calls and the pixels must stay
// inside it.
TEST(DrawHostFill, NothingIsWrittenOutsideTheWindow)
{
    Test_Device device(30, 20, 1, Test_Device::Rows::rgb32);
    fill_triangle(device, KT_Rendition(), {-50, -40, 0}, {90, -10, 0}, {10, 80, 0});
    EXPECT_EQ(device.outside_writes(), 0);
    for (const Action_Call& call : device.calls()) {
        // The bounds 30 and 20 are inclusive: the window holds 31 x 21 pixel positions, as the
        // count checked at the end of this test shows.
        EXPECT_GE(std::min(call.start.x, call.end.x), 0);
        EXPECT_LE(std::max(call.start.x, call.end.x), 30);
        EXPECT_GE(call.start.y, 0);
        EXPECT_LE(call.start.y, 20);
    }
    Pixel_Set expected;
    for (const auto& p : reference_triangle({-50, -40, 0}, {90, -10, 0}, {10, 80, 0}))
        if (device.in_grid(p.first, p.second))
            expected.insert(p);
    EXPECT_EQ(device.written(), expected);

    // Vertices far beyond the int32 products of 64 bits still fill exactly.
    Test_Device far(30, 20, 1, Test_Device::Rows::rgb32);
    // Edge differences reach 4e9, beyond int32, and a product of two of them, 1.6e19, is beyond
    // int64 as well. Near rows 0..20 the triangle spans about x -1e9..1e9, so it covers the whole
    // window.
    fill_triangle(far, KT_Rendition(), {-2000000000, -2000000000, 0}, {2000000000, -2000000000, 0}, {0, 2000000000, 0});
    // 31 x 21 = 651: every grid position, each written once.
    EXPECT_EQ(far.written().size(), 31u * 21u);
    EXPECT_EQ(far.most_writes(), 1);
}

// The device is built from color_system, rows and bitonal_format; color and index go to the
// rendition. action is expected on every call, and stored is the value expected in two pixels.
struct Form_Case {
    std::string name;
    std::int32_t color_system;
    Test_Device::Rows rows;
    std::int32_t bitonal_format;
    std::uint32_t color;
    std::uint8_t index;
    int action;
    std::uint32_t stored;
};

// The value each row form receives for the rendition's colour.
TEST(DrawHostFill, RowFormOfEachColourSystem)
{
    // Cases to note: index8 rows take the index, not the colour. rgb32 keeps the top byte 0xAA.
    // With bitonal format 3 only black stores 1, while white and a dark grey store 0; with format
    // 1, black stores 0 and red stores 1. Without row actions the dot action gets the colour. The
    // last case has colour system 0 but only rgb32 rows, and stores the colour, not index 9.
    const Form_Case cases[] = {
        {"index8_takes_the_index", 0, Test_Device::Rows::index8, 3, 0x00FF0000, 7, KT_ACTION_DRAW_INDEX8_IMAGE, 7},
        {"rgb32_host_order", 1, Test_Device::Rows::rgb32, 3, 0xAA112233, 0, KT_ACTION_DRAW_RGB32_IMAGE, 0xAA112233},
        {"bitonal_dark_black_sets", 2, Test_Device::Rows::bitonal, 3, 0xFF000000, 0, KT_ACTION_DRAW_DCI_BITONAL_IMAGE,
         1},
        {"bitonal_dark_white_clears", 2, Test_Device::Rows::bitonal, 3, 0x00FFFFFF, 0, KT_ACTION_DRAW_DCI_BITONAL_IMAGE,
         0},
        {"bitonal_dark_grey_clears", 2, Test_Device::Rows::bitonal, 3, 0x00101010, 0, KT_ACTION_DRAW_DCI_BITONAL_IMAGE,
         0},
        {"bitonal_light_black_clears", 2, Test_Device::Rows::bitonal, 1, 0x00000000, 0,
         KT_ACTION_DRAW_DCI_BITONAL_IMAGE, 0},
        {"bitonal_light_red_sets", 2, Test_Device::Rows::bitonal, 1, 0x00FF0000, 0, KT_ACTION_DRAW_DCI_BITONAL_IMAGE,
         1},
        {"dots_without_row_action", 1, Test_Device::Rows::none, 3, 0x00ABCDEF, 0, KT_ACTION_DRAW_DCI_DOT, 0x00ABCDEF},
        {"other_row_action_when_own_missing", 0, Test_Device::Rows::rgb32, 3, 0x00010203, 9, KT_ACTION_DRAW_RGB32_IMAGE,
         0x00010203},
    };
    for (const auto& c : cases) {
        // bitonal_format is passed in every case but matters only to bitonal rows.
        Test_Device device(20, 20, c.color_system, c.rows, c.bitonal_format);
        KT_Rendition rendition;
        rendition.set_color(c.color);
        rendition.set_color_index(c.index);
        fill_triangle(device, rendition, {1, 1, 0}, {15, 1, 0}, {1, 15, 0});
        ASSERT_FALSE(device.calls().empty()) << c.name;
        for (const Action_Call& call : device.calls())
            EXPECT_EQ(call.action, c.action) << c.name;
        // Row 2 is the first row the top-left rule gives this triangle. Its hypotenuse x + y = 16
        // leaves x 1..14 there, so (1, 2) and (13, 2) lie near both ends of that row.
        EXPECT_EQ(device.value(1, 2), c.stored) << c.name;
        EXPECT_EQ(device.value(13, 2), c.stored) << c.name;
        // All vertices lie in the 20 x 20 device, so the reference needs no in_grid filter.
        EXPECT_EQ(device.written(), reference_triangle({1, 1, 0}, {15, 1, 0}, {1, 15, 0})) << c.name;
    }
}

// A strip rectangle one row high and width pixels wide is drawn as one bitonal row. Its bytes must
// cover every pixel of the run, including a last partial byte.
TEST(DrawHostFill, WideBitonalRunsCarryEveryBit)
{
    // Runs of 1, 7, 8, 9 and 17 pixels: the packed bits end where the run ends.
    for (int width : {1, 7, 8, 9, 17}) {
        Test_Device device(40, 10, 2, Test_Device::Rows::bitonal, 3);
        KT_Rendition rendition;  // black
        // Rows 2..3 leave one row under the top-left rule: y 3, columns 3..3+width-1.
        const KT_DCI_Point strip[4] = {{3, 2, 0}, {3 + width, 2, 0}, {3, 3, 0}, {3 + width, 3, 0}};
        KD_Standard_Draw_DCI_Polytriangle(&device, &rendition, 4, strip);
        ASSERT_EQ(device.calls().size(), 1u) << width;
        // Whole bytes for width bits: widths 1, 7 and 8 need 1 byte, 9 needs 2, 17 needs 3.
        EXPECT_EQ(device.calls()[0].stride, (width + 7) / 8) << width;
        EXPECT_EQ(device.written().size(), static_cast<std::size_t>(width)) << width;
        for (int x = 3; x < 3 + width; ++x)
            EXPECT_EQ(device.value(x, 3), 1u) << width << " at " << x;
    }
}

// Brute-force nonzero winding with the same ownership of edge points, stated with cross
// products instead of row crossings: an edge from its lower end (x0, y0) to its upper end
// counts on row y when y0 < y <= y1, and left of x when x lies on or right of it.
Pixel_Set reference_polygon(const std::vector<KT_DCI_Point>& p, int max_x, int max_y)
{
    // The scan covers 0..max_x and 0..max_y inclusive, the same positions a device of that size
    // holds.
    Pixel_Set set;
    for (int y = 0; y <= max_y; ++y)
        for (int x = 0; x <= max_x; ++x) {
            int winding = 0;
            for (std::size_t i = 0; i < p.size(); ++i) {
                KT_DCI_Point a = p[i], b = p[(i + 1) % p.size()];
                int dir = 1;
                // A horizontal edge never passes the half-open row test, so it adds nothing to the
                // winding.
                if (a.y == b.y)
                    continue;
                // Each edge is turned to run from its lower end to its upper end, and a downward
                // edge counts -1. Example: in the square (0,0),(10,0),(10,10),(0,10), the right
                // edge runs up (+1) and the left edge runs down (-1).
                if (a.y > b.y) {
                    std::swap(a, b);
                    dir = -1;
                }
                // Row y belongs to the edge when a.y < y <= b.y. For the square above, rows 1..10
                // cross its side edges and row 0 does not.
                if (!(a.y < y && y <= b.y))
                    continue;
                // For the left edge of that square, from (0,0) to (0,10), the point (0, 5) gives
                // side 0 and (3, 5) gives 30, so both count +1. The right edge, from (10,0) to
                // (10,10), gives side 0 at (10, 5) and counts -1, so column 10 sums to 0 and is
                // left out. That leaves columns 0..9.
                const std::int64_t side = (static_cast<std::int64_t>(x) - a.x) * (b.y - a.y)
                    - (static_cast<std::int64_t>(y) - a.y) * (b.x - a.x);
                if (side >= 0)
                    winding += dir;
            }
            // Nonzero winding: overlapping loops of a self-crossing polygon stay filled whatever
            // their direction.
            if (winding != 0)
                set.emplace(x, y);
        }
    return set;
}

// Random triangles, polygons (self-crossing ones too) and strips, partly outside the window,
// against the brute-force statements of the rule.
TEST(DrawHostFill, RandomShapesMatchBruteForce)
{
    std::mt19937 random(2026);
    // Coordinates reach 15 beyond each side of the 60 x 40 window, so shapes are often cut by it.
    std::uniform_int_distribution<int> coord_x(-15, 75), coord_y(-15, 55), count(3, 9);
    auto point = [&] { return KT_DCI_Point{coord_x(random), coord_y(random), 0}; };
    for (int round = 0; round < 150; ++round) {
        // Kinds go in turn: 0 is a three-point polygon, 1 a polygon of 3 to 9 points, 2 a strip.
        const int kind = round % 3;
        std::vector<KT_DCI_Point> p(static_cast<std::size_t>(kind == 0 ? 3 : count(random)));
        for (auto& q : p)
            q = point();
        Test_Device device(60, 40, 1, Test_Device::Rows::rgb32);
        Pixel_Set expected;
        if (kind == 2) {
            KD_Standard_Draw_DCI_Polytriangle(&device, nullptr, static_cast<std::int32_t>(p.size()), p.data());
            for (std::size_t k = 0; k + 2 < p.size(); ++k)
                for (const auto& q : reference_triangle(p[k], p[k + 1], p[k + 2]))
                    if (device.in_grid(q.first, q.second))
                        expected.insert(q);
        } else {
            KD_Fill_2DI_Polygon(&device, nullptr, static_cast<std::int32_t>(p.size()), p.data(), 1, 1, false, false);
            // reference_polygon already scans only 0..60 and 0..40, so its result needs no in_grid
            // filter.
            expected = reference_polygon(p, 60, 40);
            // For triangles the cross-product rule and reference_triangle must agree; this checks
            // the two references against each other, not the fill.
            if (kind == 0) {
                Pixel_Set triangle;
                for (const auto& q : reference_triangle(p[0], p[1], p[2]))
                    if (device.in_grid(q.first, q.second))
                        triangle.insert(q);
                EXPECT_EQ(triangle, expected) << "the two statements of the rule agree, round " << round;
            }
        }
        EXPECT_EQ(device.written(), expected) << "round " << round << " kind " << kind;
        EXPECT_LE(device.most_writes(), 1) << "round " << round;
        EXPECT_EQ(device.outside_writes(), 0) << "round " << round;
    }
}

}  // namespace
