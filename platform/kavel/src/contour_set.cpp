// Clip contour sets. point_inside and inside_runs answer the same question (one point, or all
// whole-pixel points of a row at once), so both are built from the same two helpers: the x at
// which an edge meets a row, and the rule for which edges a row crosses. Clipping a filled
// area row by row therefore covers exactly the pixels a per-pixel test would.
#include "kavel/contour_set.h"

#include <algorithm>
#include <cmath>

namespace {

// The x at which the edge a-b (not horizontal) meets the horizontal line at y. Kept out of
// line so that every caller gets the very same rounding.
[[gnu::noinline]] double edge_x(double ax, double ay, double bx, double by, double y) noexcept
{
    return ax + (y - ay) * (bx - ax) / (by - ay);
}

// Whether a ray from (x, y) towards +x counts a crossing of the edge: the edge spans y with
// one end strictly above and one at or below, so a corner on the ray counts once.
inline bool crosses_row(double ay, double by, double y) noexcept
{
    return (ay > y) != (by > y);
}

// Whole-pixel x from a double, saturated to the int32 range.
std::int32_t saturate(double v) noexcept
{
    if (v <= -2147483648.0)
        return INT32_MIN;
    if (v >= 2147483647.0)
        return INT32_MAX;
    return static_cast<std::int32_t>(v);
}

// An edge of a contour from point a to point b.
struct Edge {
    double ax, ay, bx, by;
};

// Calls `visit(edge)` for each edge of the contours, a contour's last point joined to its
// first, until it answers true; answers whether it did.
template <class Visit>
bool any_edge(const std::vector<KT_Point>& points, const std::vector<std::size_t>& contour_sizes, Visit&& visit)
{
    std::size_t start = 0;
    for (const std::size_t size : contour_sizes) {
        for (std::size_t i = 0; i < size; ++i) {
            const KT_Point& a = points[start + i];
            const KT_Point& b = points[start + (i + 1) % size];
            if (visit(Edge{a.x, a.y, b.x, b.y}))
                return true;
        }
        start += size;
    }
    return false;
}

using Runs = std::vector<std::pair<std::int32_t, std::int32_t>>;

void add_run(Runs& runs, double first, double last, std::int32_t x_first, std::int32_t x_last)
{
    const double lo = std::max(std::ceil(first), static_cast<double>(x_first));
    const double hi = std::min(std::floor(last), static_cast<double>(x_last));
    if (lo > hi)
        return;
    runs.emplace_back(saturate(lo), saturate(hi));
}

}  // namespace

KT_Contour_Set_Data::KT_Contour_Set_Data() noexcept : m_min_x(0), m_min_y(0), m_max_x(0), m_max_y(0) {}

KT_Contour_Set_Data::~KT_Contour_Set_Data() = default;

bool KT_Contour_Set_Data::add_contour(const KT_Point* points, std::size_t count)
{
    if (!points || count < 1)
        return false;
    const bool first = m_points.empty();
    for (std::size_t i = 0; i < count; ++i) {
        const KT_Point& p = points[i];
        if (first && i == 0) {
            m_min_x = m_max_x = p.x;
            m_min_y = m_max_y = p.y;
        }
        m_min_x = std::min(m_min_x, p.x);
        m_max_x = std::max(m_max_x, p.x);
        m_min_y = std::min(m_min_y, p.y);
        m_max_y = std::max(m_max_y, p.y);
        m_points.push_back(p);
    }
    m_contour_sizes.push_back(count);
    return true;
}

void KT_Contour_Set_Data::add_rectangle(float x0, float y0, float x1, float y1)
{
    const KT_Point corners[4] = {{x0, y0, 0.0f}, {x1, y0, 0.0f}, {x1, y1, 0.0f}, {x0, y1, 0.0f}};
    add_contour(corners, 4);
}

void KT_Contour_Set_Data::clear() noexcept
{
    m_points.clear();
    m_contour_sizes.clear();
    m_min_x = m_min_y = m_max_x = m_max_y = 0;
}

void KT_Contour_Set_Data::get_bounds(float& min_x, float& min_y, float& max_x, float& max_y) const noexcept
{
    min_x = m_min_x;
    min_y = m_min_y;
    max_x = m_max_x;
    max_y = m_max_y;
}

bool KT_Contour_Set_Data::point_inside(const KT_Point& point) const noexcept
{
    if (m_points.empty())
        return false;
    if (!(point.x >= m_min_x && point.x <= m_max_x && point.y >= m_min_y && point.y <= m_max_y))
        return false;
    const double px = point.x;
    const double py = point.y;
    bool odd = false;
    const bool on_boundary = any_edge(m_points, m_contour_sizes, [&](const Edge& edge) {
        const auto [ax, ay, bx, by] = edge;
        if (ax == px && ay == py)
            return true;
        if (ay == by)
            return py == ay && px >= std::min(ax, bx) && px <= std::max(ax, bx);
        if (py >= std::min(ay, by) && py <= std::max(ay, by) && edge_x(ax, ay, bx, by, py) == px)
            return true;
        if (crosses_row(ay, by, py) && edge_x(ax, ay, bx, by, py) > px)
            odd = !odd;
        return false;
    });
    return on_boundary || odd;
}

void KT_Contour_Set_Data::inside_runs(std::int32_t y, std::int32_t x_first, std::int32_t x_last, Runs& runs) const
{
    runs.clear();
    if (m_points.empty() || x_first > x_last)
        return;
    // The same float point a per-pixel test of this row would be given.
    const double py = static_cast<float>(y);
    if (!(py >= m_min_y && py <= m_max_y))
        return;
    std::vector<double> crossings;
    any_edge(m_points, m_contour_sizes, [&](const Edge& edge) {
        const auto [ax, ay, bx, by] = edge;
        // Boundary points of this row: corners, horizontal edges, where other edges meet it.
        if (ay == py && ax == std::floor(ax))
            add_run(runs, ax, ax, x_first, x_last);
        if (ay == by) {
            if (py == ay)
                add_run(runs, std::min(ax, bx), std::max(ax, bx), x_first, x_last);
            return false;
        }
        if (py >= std::min(ay, by) && py <= std::max(ay, by)) {
            const double x = edge_x(ax, ay, bx, by, py);
            if (x == std::floor(x))
                add_run(runs, x, x, x_first, x_last);
        }
        if (crosses_row(ay, by, py))
            crossings.push_back(edge_x(ax, ay, bx, by, py));
        return false;
    });
    // Between the (2j-1)-th and the 2j-th crossing an odd number of crossings lies to the
    // right of x: x >= c1 and x < c2.
    std::sort(crossings.begin(), crossings.end());
    for (std::size_t j = 0; j + 1 < crossings.size(); j += 2) {
        const double first = std::ceil(crossings[j]);
        const double last = std::ceil(crossings[j + 1]) - 1.0;
        add_run(runs, first, last, x_first, x_last);
    }
    if (runs.empty())
        return;
    std::sort(runs.begin(), runs.end());
    std::size_t merged = 0;
    for (std::size_t i = 1; i < runs.size(); ++i) {
        if (static_cast<std::int64_t>(runs[i].first) <= static_cast<std::int64_t>(runs[merged].second) + 1)
            runs[merged].second = std::max(runs[merged].second, runs[i].second);
        else
            runs[++merged] = runs[i];
    }
    runs.resize(merged + 1);
}
