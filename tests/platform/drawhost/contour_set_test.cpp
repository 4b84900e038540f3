// Clip contour sets: which points are inside, and the row form that clipping uses.
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "kavel/contour_set.h"
#include "kavel/rendition.h"

namespace {

KT_Contour_Set_Data* make_set(const std::vector<std::vector<KT_Point>>& contours)
{
    auto* set = new KT_Contour_Set_Data;
    for (const auto& c : contours)
        set->add_contour(c.data(), c.size());
    return set;
}

struct Inside_Case {
    std::string name;
    float x, y;
    bool inside;
};

// A 10 x 10 square at (0, 0) with a square hole from (3, 3) to (6, 6).
const std::vector<std::vector<KT_Point>> square_with_hole = {
    {{0, 0, 0}, {10, 0, 0}, {10, 10, 0}, {0, 10, 0}},
    {{3, 3, 0}, {6, 3, 0}, {6, 6, 0}, {3, 6, 0}},
};

TEST(DrawHostContourSet, PointInsideTable)
{
    KT_Counted_Ref<KT_Contour_Set_Data> set(make_set(square_with_hole));
    const Inside_Case cases[] = {
        {"inside", 1, 1, true},
        {"inside_near_far_corner", 9.5f, 9.5f, true},
        {"left_edge", 0, 5, true},
        {"right_edge", 10, 5, true},
        {"bottom_edge", 5, 0, true},
        {"top_edge", 5, 10, true},
        {"corner_origin", 0, 0, true},
        {"corner_far", 10, 10, true},
        {"just_outside_right", 10.001f, 5, false},
        {"just_outside_below", 5, -0.001f, false},
        {"far_away", 100, 100, false},
        {"in_hole", 4.5f, 4.5f, false},
        {"hole_edge", 3, 4.5f, true},
        {"hole_corner", 6, 6, true},
        {"between_hole_and_border", 8, 4.5f, true},
        {"level_with_hole_top_left_of_it", 1, 6, true},
    };
    for (const auto& c : cases)
        EXPECT_EQ(set->point_inside(KT_Point{c.x, c.y, 0}), c.inside) << c.name;
}

TEST(DrawHostContourSet, ConcaveAndDegenerateContours)
{
    // A "U": the notch from x 2..4 reaches down to y 2.
    KT_Counted_Ref<KT_Contour_Set_Data> u(
        make_set({{{0, 0, 0}, {6, 0, 0}, {6, 6, 0}, {4, 6, 0}, {4, 2, 0}, {2, 2, 0}, {2, 6, 0}, {0, 6, 0}}}));
    EXPECT_TRUE(u->point_inside({1, 5, 0}));
    EXPECT_FALSE(u->point_inside({3, 5, 0})) << "in the notch";
    EXPECT_TRUE(u->point_inside({3, 2, 0})) << "bottom of the notch is boundary";
    EXPECT_TRUE(u->point_inside({3, 1, 0}));

    KT_Counted_Ref<KT_Contour_Set_Data> empty(new KT_Contour_Set_Data);
    EXPECT_FALSE(empty->point_inside({0, 0, 0}));
    EXPECT_EQ(empty->get_word_a(), 0);
    EXPECT_EQ(empty->get_word_b(), 0);

    // A contour of two points is a segment: only its points count.
    KT_Counted_Ref<KT_Contour_Set_Data> segment(make_set({{{0, 0, 0}, {4, 4, 0}}}));
    EXPECT_TRUE(segment->point_inside({2, 2, 0}));
    EXPECT_FALSE(segment->point_inside({2, 1, 0}));

    KT_Point none{0, 0, 0};
    EXPECT_FALSE(empty->add_contour(&none, 0));
    EXPECT_FALSE(empty->add_contour(nullptr, 3));
}

TEST(DrawHostContourSet, WordsAreThePointAndContourCounts)
{
    KT_Counted_Ref<KT_Contour_Set_Data> set(make_set(square_with_hole));
    EXPECT_EQ(set->get_word_a(), 8);
    EXPECT_EQ(set->get_word_b(), 2);
    EXPECT_EQ(set->get_contour_size(1), 4u);
    EXPECT_EQ(set->get_contour_size(2), 0u);
}

// The row form answers exactly what the per-pixel test answers, for every pixel of a box
// around sets with whole and fractional corners, thin slivers and holes.
TEST(DrawHostContourSet, InsideRunsMatchPointInside)
{
    const std::vector<std::vector<std::vector<KT_Point>>> sets = {
        square_with_hole,
        {{{0.5f, 0.25f, 0}, {17.75f, 3.5f, 0}, {9.2f, 14.9f, 0}}},
        {{{0, 0, 0}, {20, 1, 0}, {0, 2, 0}}},                                                      // a thin sliver
        {{{2, 2, 0}, {15, 2, 0}, {15, 15, 0}, {2, 15, 0}}, {{5, 5, 0}, {10, 5, 0}, {10, 10, 0}}},  // triangular hole
        {{{0, 0, 0}, {8, 8, 0}, {16, 0, 0}, {16, 16, 0}, {0, 16, 0}}},  // a corner touching the row at y 8
        {{{3, 3, 0}, {3, 3, 0}, {3, 3, 0}}},                            // one point
    };
    std::vector<std::pair<std::int32_t, std::int32_t>> runs;
    for (std::size_t s = 0; s < sets.size(); ++s) {
        KT_Counted_Ref<KT_Contour_Set_Data> set(make_set(sets[s]));
        for (int y = -2; y <= 20; ++y) {
            set->inside_runs(y, -2, 20, runs);
            std::vector<bool> from_runs(23, false);
            for (std::size_t r = 0; r < runs.size(); ++r) {
                if (r > 0) {
                    EXPECT_GT(runs[r].first, runs[r - 1].second + 1) << "runs are merged and ascending";
                }
                for (int x = runs[r].first; x <= runs[r].second; ++x)
                    from_runs[static_cast<std::size_t>(x + 2)] = true;
            }
            for (int x = -2; x <= 20; ++x)
                EXPECT_EQ(from_runs[static_cast<std::size_t>(x + 2)],
                          set->point_inside(KT_Point{static_cast<float>(x), static_cast<float>(y), 0}))
                    << "set " << s << " pixel " << x << "," << y;
        }
    }
}

TEST(DrawHostContourSet, RenditionHoldsItsClipThroughTheCount)
{
    auto* set = new KT_Contour_Set_Data;
    set->add_rectangle(0, 0, 5, 5);
    {
        KT_Rendition rendition;
        rendition.set_clip_contour_set(set);
        EXPECT_EQ(set->get_count(), 1);
        KT_Rendition copy(rendition);
        EXPECT_EQ(set->get_count(), 2);
        EXPECT_EQ(copy.get_clip_contour_set(), set);
        rendition.set_clip_contour_set(nullptr);
        EXPECT_EQ(set->get_count(), 1);
        EXPECT_EQ(rendition.get_clip_contour_set(), nullptr);
        // `copy` gives up the last reference as it goes and deletes the set.
    }
}

// Random contour sets with fractional and whole corners, several contours each: the row form
// and the per-pixel test never disagree.
TEST(DrawHostContourSet, RandomSetsRowsMatchPoints)
{
    std::mt19937 random(11);
    std::uniform_int_distribution<int> whole(-5, 35), contours(1, 3), points(1, 7), fraction(0, 3);
    std::vector<std::pair<std::int32_t, std::int32_t>> runs;
    for (int round = 0; round < 60; ++round) {
        KT_Counted_Ref<KT_Contour_Set_Data> set(new KT_Contour_Set_Data);
        const int n = contours(random);
        for (int c = 0; c < n; ++c) {
            std::vector<KT_Point> contour(static_cast<std::size_t>(points(random)));
            for (auto& q : contour) {
                // Quarters, so that edges often meet pixel points exactly.
                q.x = static_cast<float>(whole(random)) + 0.25f * static_cast<float>(fraction(random));
                q.y = static_cast<float>(whole(random)) + 0.25f * static_cast<float>(fraction(random));
                q.z = 0;
            }
            set->add_contour(contour.data(), contour.size());
        }
        for (int y = -6; y <= 36; ++y) {
            set->inside_runs(y, -6, 36, runs);
            std::vector<bool> from_runs(43, false);
            for (const auto& r : runs)
                for (int x = r.first; x <= r.second; ++x)
                    from_runs[static_cast<std::size_t>(x + 6)] = true;
            for (int x = -6; x <= 36; ++x)
                ASSERT_EQ(from_runs[static_cast<std::size_t>(x + 6)],
                          set->point_inside(KT_Point{static_cast<float>(x), static_cast<float>(y), 0}))
                    << "round " << round << " pixel " << x << "," << y;
        }
    }
}

}  // namespace
