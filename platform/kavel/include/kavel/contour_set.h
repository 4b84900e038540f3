// Clip contour sets: the region a rendition clips its drawing to.
//
// A contour set is counted host data (KT_Counted: an interlocked count inside the object,
// held through KT_Counted_Ref<KT_Contour_Set_Data>). It holds one point list of floats and
// the contours it is cut into: contour k is the closed polygon of the next get_contour_size(k)
// points of the list (the last point joins the first again).
//
// Inside means: on a contour's edge or corner, or inside by the even-odd rule (a point is
// inside when a ray from it crosses the contours an odd number of times). A hole is a contour
// inside another one. z is ignored.
//
// The two words the set carries besides its point list (passed on unchanged by devices that
// hand the clip polygon to an image source):
//   word a: the number of points in the list;
//   word b: the number of contours.
#pragma once

#include <cstddef>
#include <cstdint>
#include <utility>
#include <vector>

#include "kavel/counted.h"
#include "kavel/draw_point.h"

class KV_API KT_Contour_Set_Data : public KT_Counted {
public:
    // An empty set: no contour, nothing inside.
    KT_Contour_Set_Data() noexcept;
    ~KT_Contour_Set_Data() override;

    // Appends a contour of `count` points; fewer than 3 points make no area but their edges
    // still count as boundary. Answers false (and changes nothing) when count < 1.
    bool add_contour(const KT_Point* points, std::size_t count);
    // The same for an axis-parallel rectangle given by two corners (in either order).
    void add_rectangle(float x0, float y0, float x1, float y1);
    void clear() noexcept;

    // Whether `point` lies inside the set (see above).
    bool point_inside(const KT_Point& point) const noexcept;

    // The runs of whole-pixel x from x_first to x_last (inclusive) whose point (x, y) is
    // inside: exactly the pixels for which point_inside answers true, found for one row at
    // once. Each run is {first x, last x}, ascending and disjoint. Answers the runs in `runs`
    // (cleared first).
    void inside_runs(std::int32_t y, std::int32_t x_first, std::int32_t x_last,
                     std::vector<std::pair<std::int32_t, std::int32_t>>& runs) const;

    // The point list, every contour after the other.
    const std::vector<KT_Point>& get_points() const noexcept { return m_points; }
    std::size_t get_point_count() const noexcept { return m_points.size(); }
    std::size_t get_contour_count() const noexcept { return m_contour_sizes.size(); }
    std::size_t get_contour_size(std::size_t contour) const noexcept
    {
        return contour < m_contour_sizes.size() ? m_contour_sizes[contour] : 0;
    }

    // The two words (see above).
    std::int32_t get_word_a() const noexcept { return static_cast<std::int32_t>(m_points.size()); }
    std::int32_t get_word_b() const noexcept { return static_cast<std::int32_t>(m_contour_sizes.size()); }

    // Bounds of every point, {min x, min y, max x, max y}; all 0 for an empty set.
    void get_bounds(float& min_x, float& min_y, float& max_x, float& max_y) const noexcept;

private:
    std::vector<KT_Point> m_points;
    std::vector<std::size_t> m_contour_sizes;
    float m_min_x;
    float m_min_y;
    float m_max_x;
    float m_max_y;
};
