// Filling polygons and strips of triangles, row by row.
//
// Coverage (top-left rule, y upwards): pixel (x, y) is covered when the nonzero winding number
// of its point is not 0, counting an edge on row y when its lower end lies below y and its
// upper end at or above y, and counting it left of x when it meets the row at or left of x.
// So a point on a sloping or vertical edge belongs to the area on the edge's right, and a point
// on a horizontal edge to the area below it (the edge is that area's top): areas that share an
// edge share none of its pixels and leave none out. Everything is integer arithmetic.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <utility>
#include <vector>

#include "draw_target.h"
#include "kavel/contour_set.h"
#include "kavel/rendition.h"
#include "kavel/standard_draw.h"

namespace {

using kavel_draw::Solid_Writer;
using kavel_draw::Target;

// An edge from its lower end (x0, y0) to its upper end (x1, y1), y0 < y1; dir +1 when the
// polygon runs upwards along it.
struct Edge {
    std::int64_t x0, y0, x1, y1;
    int dir;
};

// Products of two coordinate differences need up to 65 bits when vertices lie far apart.
__extension__ typedef __int128 Wide;

// ceil(n / d) for d > 0.
template <class T>
T ceil_div(T n, T d) noexcept
{
    T q = n / d;
    if (n % d > 0)
        ++q;
    return q;
}

// The first whole x at or right of where the edge meets row y (y0 < y <= y1).
std::int64_t crossing(const Edge& e, std::int64_t y) noexcept
{
    const std::int64_t dy = e.y1 - e.y0;
    const std::int64_t dx = e.x1 - e.x0;
    const std::int64_t t = y - e.y0;
    constexpr std::int64_t limit = std::int64_t{1} << 31;
    if (t < limit && dx < limit && dx > -limit)
        return e.x0 + ceil_div<std::int64_t>(t * dx, dy);
    const Wide q = ceil_div<Wide>(static_cast<Wide>(t) * dx, dy);
    return e.x0 + static_cast<std::int64_t>(q);
}

// One polygon's edges with its active edge table.
class Shape {
public:
    explicit Shape(const KT_DCI_Point* points, std::size_t count)
    {
        for (std::size_t i = 0; i < count; ++i) {
            const KT_DCI_Point& a = points[i];
            const KT_DCI_Point& b = points[(i + 1) % count];
            if (a.y == b.y)
                continue;
            if (a.y < b.y)
                m_edges.push_back(Edge{a.x, a.y, b.x, b.y, +1});
            else
                m_edges.push_back(Edge{b.x, b.y, a.x, a.y, -1});
        }
        std::sort(m_edges.begin(), m_edges.end(), [](const Edge& l, const Edge& r) { return l.y0 < r.y0; });
        if (m_edges.empty())
            return;
        m_row_first = m_edges.front().y0 + 1;
        m_row_last = m_edges.front().y1;
        for (const Edge& e : m_edges)
            m_row_last = std::max(m_row_last, e.y1);
    }

    bool empty() const noexcept { return m_edges.empty(); }
    std::int64_t row_first() const noexcept { return m_row_first; }
    std::int64_t row_last() const noexcept { return m_row_last; }

    // Appends the covered runs {first, last} of row y; rows must come in ascending order.
    void runs(std::int64_t y, std::vector<std::pair<std::int64_t, std::int64_t>>& out)
    {
        while (m_next < m_edges.size() && m_edges[m_next].y0 < y)
            m_active.push_back(&m_edges[m_next++]);
        m_crossings.clear();
        std::size_t kept = 0;
        for (const Edge* e : m_active) {
            if (e->y1 < y)
                continue;
            m_active[kept++] = e;
            m_crossings.emplace_back(crossing(*e, y), e->dir);
        }
        m_active.resize(kept);
        std::sort(m_crossings.begin(), m_crossings.end());
        // `out` may hold runs of other shapes already; only this shape's own (ascending)
        // runs are joined here, the caller merges across shapes.
        const std::size_t own = out.size();
        int winding = 0;
        for (std::size_t i = 0; i < m_crossings.size(); ++i) {
            winding += m_crossings[i].second;
            if (winding != 0 && i + 1 < m_crossings.size()) {
                const std::int64_t first = m_crossings[i].first;
                const std::int64_t last = m_crossings[i + 1].first - 1;
                if (first <= last) {
                    if (out.size() > own && out.back().second + 1 >= first)
                        out.back().second = std::max(out.back().second, last);
                    else
                        out.emplace_back(first, last);
                }
            }
        }
    }

private:
    std::vector<Edge> m_edges;
    std::vector<const Edge*> m_active;
    std::vector<std::pair<std::int64_t, int>> m_crossings;
    std::size_t m_next = 0;
    std::int64_t m_row_first = 0;
    std::int64_t m_row_last = -1;
};

using Runs64 = std::vector<std::pair<std::int64_t, std::int64_t>>;

void merge_runs(Runs64& runs)
{
    if (runs.size() < 2)
        return;
    std::sort(runs.begin(), runs.end());
    std::size_t merged = 0;
    for (std::size_t i = 1; i < runs.size(); ++i) {
        if (runs[i].first <= runs[merged].second + 1)
            runs[merged].second = std::max(runs[merged].second, runs[i].second);
        else
            runs[++merged] = runs[i];
    }
    runs.resize(merged + 1);
}

// Fills the union of the shapes, clipped to the target's window and, when given, to the
// clip contour set, through the target's row form.
void fill_shapes(std::vector<Shape>& shapes, const Target& target, const KT_Rendition* rendition,
                 const KT_Contour_Set_Data* clip)
{
    if (target.form == Target::Form::none)
        return;
    std::int64_t first = INT64_MAX;
    std::int64_t last = INT64_MIN;
    for (const Shape& s : shapes) {
        if (s.empty())
            continue;
        first = std::min(first, s.row_first());
        last = std::max(last, s.row_last());
    }
    first = std::max(first, target.y_min);
    last = std::min(last, target.y_max);
    if (clip) {
        float min_x, min_y, max_x, max_y;
        clip->get_bounds(min_x, min_y, max_x, max_y);
        if (clip->get_point_count() == 0)
            return;
        // Rows outside the set's bounds hold no inside pixel.
        if (!(min_y <= static_cast<float>(last) && max_y >= static_cast<float>(first)))
            return;
        if (static_cast<double>(min_y) > static_cast<double>(first))
            first = static_cast<std::int64_t>(std::ceil(static_cast<double>(min_y)));
        if (static_cast<double>(max_y) < static_cast<double>(last))
            last = static_cast<std::int64_t>(std::floor(static_cast<double>(max_y)));
    }
    Solid_Writer writer(target, rendition);
    // Shapes in the order of their first rows; the active ones are those the row lies in.
    std::vector<Shape*> order;
    for (Shape& s : shapes)
        if (!s.empty() && s.row_last() >= first && s.row_first() <= last)
            order.push_back(&s);
    std::sort(order.begin(), order.end(),
              [](const Shape* l, const Shape* r) { return l->row_first() < r->row_first(); });
    std::vector<Shape*> active;
    std::size_t next = 0;
    Runs64 runs;
    std::vector<std::pair<std::int32_t, std::int32_t>> inside;
    for (std::int64_t y = first; y <= last; ++y) {
        if (active.empty()) {
            if (next == order.size())
                break;
            y = std::max(y, order[next]->row_first());
            if (y > last)
                break;
        }
        while (next < order.size() && order[next]->row_first() <= y)
            active.push_back(order[next++]);
        runs.clear();
        std::size_t kept = 0;
        for (Shape* s : active) {
            if (s->row_last() < y)
                continue;
            active[kept++] = s;
            s->runs(y, runs);
        }
        active.resize(kept);
        merge_runs(runs);
        for (const auto& run : runs) {
            const std::int64_t x0 = std::max(run.first, target.x_min);
            const std::int64_t x1 = std::min(run.second, target.x_max);
            if (x0 > x1)
                continue;
            if (!clip) {
                writer.run(y, x0, x1);
                continue;
            }
            clip->inside_runs(static_cast<std::int32_t>(y), static_cast<std::int32_t>(x0),
                              static_cast<std::int32_t>(x1), inside);
            for (const auto& in : inside)
                writer.run(y, in.first, in.second);
        }
    }
}

}  // namespace

void KD_Fill_2DI_Polygon(KT_Renderer_Data* renderer, const KT_Rendition* rendition, std::int32_t count,
                         const KT_DCI_Point* points, std::int32_t /*fill_kind*/, std::int32_t /*weight*/, bool /*wide*/,
                         bool /*outline*/)
{
    if (!renderer || !points || count < 3)
        return;
    const Target target = Target::of(renderer);
    std::vector<Shape> shapes;
    shapes.emplace_back(points, static_cast<std::size_t>(count));
    fill_shapes(shapes, target, rendition, nullptr);
}

void KD_Standard_Draw_DCI_Polytriangle(KT_Renderer_Data* renderer, const KT_Rendition* rendition, std::int32_t count,
                                       const KT_DCI_Point* points)
{
    if (!renderer || !points || count < 3)
        return;
    const Target target = Target::of(renderer);
    std::vector<Shape> shapes;
    shapes.reserve(static_cast<std::size_t>(count - 2));
    for (std::int32_t k = 0; k + 2 < count; ++k)
        shapes.emplace_back(points + k, 3);
    // The clip set is held for the length of the call.
    KT_Counted_Ref<KT_Contour_Set_Data> clip(rendition ? rendition->get_clip_contour_set() : nullptr);
    fill_shapes(shapes, target, rendition, clip.get());
}

void kavel_draw::fill_clipped_polygon(KT_Renderer_Data* renderer, const KT_Rendition* rendition, std::int32_t count,
                                      const KT_DCI_Point* points)
{
    if (!renderer || !points || count < 3)
        return;
    const Target target = Target::of(renderer);
    std::vector<Shape> shapes;
    shapes.emplace_back(points, static_cast<std::size_t>(count));
    KT_Counted_Ref<KT_Contour_Set_Data> clip(rendition ? rendition->get_clip_contour_set() : nullptr);
    fill_shapes(shapes, target, rendition, clip.get());
}
