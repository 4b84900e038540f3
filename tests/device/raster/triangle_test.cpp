// The triangle strip: each triangle goes to the host's polygon fill with a weight from the
// resolution; clipped or patterned strips go whole to the host's standard routine. This
// program defines both host routines to record what the device hands over.
#include <vector>

#include "kavel/standard_draw.h"
#include "raster_fixture.h"

namespace {

// Records one call of the host's polygon fill, with its points copied, since the caller's array
// may not outlive the call.
struct FillCall {
    std::vector<KT_DCI_Point> points;
    std::int32_t fill_kind;
    std::int32_t weight;
    bool wide;
    bool outline;
};

// These are shared by the two recording routines; Triangles::SetUp clears them so each test sees
// only its own calls.
std::vector<FillCall> g_fills;
std::vector<std::int32_t> g_standard_counts;

}  // namespace

// Defines the host's polygon fill, which the device calls for each triangle, so the calls can be
// recorded.
void KD_Fill_2DI_Polygon(KT_Renderer_Data*, const KT_Rendition*, std::int32_t count, const KT_DCI_Point* points,
                         std::int32_t fill_kind, std::int32_t weight, bool wide, bool outline)
{
    g_fills.push_back({std::vector<KT_DCI_Point>(points, points + count), fill_kind, weight, wide, outline});
}

void KD_Standard_Draw_DCI_Polytriangle(KT_Renderer_Data*, const KT_Rendition*, std::int32_t count, const KT_DCI_Point*)
{
    g_standard_counts.push_back(count);
}

namespace {

class Triangles : public RasterDevice {
protected:
    void SetUp() override
    {
        RasterDevice::SetUp();
        g_fills.clear();
        g_standard_counts.clear();
    }
};

// Triangle k of the strip uses points k, k + 1 and k + 2, so five points give three triangles.
const std::vector<KT_DCI_Point> kFivePoints = {{0, 0, 0}, {10, 0, 0}, {0, 5, 0}, {10, 20, 0}, {3, 21, 0}};

TEST_F(Triangles, AStripOfFivePointsIsThreeTrianglesAndTwoPointsNone)
{
    make_page(kColorSystemRgb32, 39, 29, 360);
    raster_plotter_draw_dci_polytriangle(device, &rendition, 5, kFivePoints.data());
    ASSERT_EQ(g_fills.size(), 3u);
    for (std::size_t k = 0; k < 3; ++k) {
        ASSERT_EQ(g_fills[k].points.size(), 3u);
        for (std::size_t i = 0; i < 3; ++i) {
            EXPECT_EQ(g_fills[k].points[i].x, kFivePoints[k + i].x);
            EXPECT_EQ(g_fills[k].points[i].y, kFivePoints[k + i].y);
        }
        EXPECT_EQ(g_fills[k].fill_kind, 1);
        EXPECT_FALSE(g_fills[k].outline);
    }
    // Wider than high only when strictly so.
    EXPECT_TRUE(g_fills[0].wide);   // 10 x 5
    EXPECT_FALSE(g_fills[1].wide);  // 10 x 20
    EXPECT_FALSE(g_fills[2].wide);  // 10 x 16

    g_fills.clear();
    // Fewer than three points, or none at all, reach neither host routine.
    raster_plotter_draw_dci_polytriangle(device, &rendition, 2, kFivePoints.data());
    raster_plotter_draw_dci_polytriangle(device, &rendition, 0, nullptr);
    EXPECT_TRUE(g_fills.empty());
    EXPECT_TRUE(g_standard_counts.empty());
}

TEST_F(Triangles, SquareTriangleIsNotWide)
{
    make_page(kColorSystemRgb32, 39, 29, 360);
    const KT_DCI_Point square[3] = {{0, 0, 0}, {5, 0, 0}, {0, 5, 0}};
    raster_plotter_draw_dci_polytriangle(device, &rendition, 3, square);
    ASSERT_EQ(g_fills.size(), 1u);
    EXPECT_FALSE(g_fills[0].wide);
}

struct WeightCase {
    int dpi;
    float line_weight;
    std::int32_t weight;
};

class TriangleWeights : public Triangles, public ::testing::WithParamInterface<WeightCase> {};

TEST_P(TriangleWeights, FollowTheResolution)
{
    make_page(kColorSystemRgb32, 39, 29, GetParam().dpi);
    rendition.set_line_weight(GetParam().line_weight);
    raster_plotter_draw_dci_polytriangle(device, &rendition, 3, kFivePoints.data());
    ASSERT_EQ(g_fills.size(), 1u);
    EXPECT_EQ(g_fills[0].weight, GetParam().weight);
}

// The weight is dpi / 10 times the line weight, and a weight of 0 or below counts as 1. For
// example, 360 dpi at 0.5 gives 18, and 720 dpi at 2 gives 144. At 360 dpi, 0.01 gives 0.36, which
// becomes 1. 1e30 saturates at INT32_MAX.
INSTANTIATE_TEST_SUITE_P(Cases, TriangleWeights,
                         ::testing::Values(WeightCase{360, 0.0f, 36}, WeightCase{720, 0.0f, 72},
                                           WeightCase{360, -2.0f, 36}, WeightCase{360, 0.5f, 18},
                                           WeightCase{720, 2.0f, 144}, WeightCase{360, 0.01f, 1},
                                           WeightCase{360, 1e30f, INT32_MAX}),
                         [](const auto& info) {
                             // The case index keeps the names unique, since the two 360-to-36
                             // cases would otherwise share one.
                             return "Case" + std::to_string(info.index) + "Dpi" + std::to_string(info.param.dpi)
                                 + "Gives" + std::to_string(info.param.weight);
                         });

TEST_F(Triangles, ClippedOrPatternedStripsGoWholeToTheStandardRoutine)
{
    make_page(kColorSystemRgb32, 39, 29, 360);
    // A patterned fill sends the whole strip of 5 points to the standard routine, not triangle by
    // triangle.
    rendition.set_fill_mode(KT_Rendition::fill_pattern);
    raster_plotter_draw_dci_polytriangle(device, &rendition, 5, kFivePoints.data());
    rendition.set_fill_mode(KT_Rendition::fill_solid);
    // The rendition takes and later deletes the clip. A clipped strip also goes whole to the
    // standard routine, with its own count of 4.
    rendition.set_clip_contour_set(make_rectangle_clip(0, 0, 4, 4));
    raster_plotter_draw_dci_polytriangle(device, &rendition, 4, kFivePoints.data());
    EXPECT_EQ(g_standard_counts, (std::vector<std::int32_t>{5, 4}));
    EXPECT_TRUE(g_fills.empty());
}

TEST_F(Triangles, NothingIsHandedOverAfterACancellation)
{
    make_page(kColorSystemRgb32, 39, 29, 360);
    // Once the plot status is cancelled, neither path is taken, even with a clip set, and the
    // raster's m_image stays null.
    status.cancel();
    raster_plotter_draw_dci_polytriangle(device, &rendition, 5, kFivePoints.data());
    rendition.set_clip_contour_set(make_rectangle_clip(0, 0, 4, 4));
    raster_plotter_draw_dci_polytriangle(device, &rendition, 5, kFivePoints.data());
    EXPECT_TRUE(g_fills.empty());
    EXPECT_TRUE(g_standard_counts.empty());
    EXPECT_EQ(device->m_raster.m_image, nullptr);
}

}  // namespace
