// The host renderer: display-list primitives handed to a device's actions.
#include "kavel/host_renderer.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>

#include "draw_target.h"
#include "kavel/contour_set.h"
#include "kavel/rendition.h"
#include "kavel/shared_image.h"
#include "kavel/standard_draw.h"

namespace {

// Rounds to the nearest whole pixel with halves going up (2.5 gives 3, -2.5 gives -2), then clamps
// the result to a fixed range. NaN fails v == v and gives 0.
std::int32_t to_pixel(double v) noexcept
{
    if (!(v == v))
        return 0;
    const double r = std::floor(v + 0.5);
    return static_cast<std::int32_t>(std::clamp(r, -1073741824.0, 1073741823.0));
}

// Twice the signed area of triangle o, a, b, in 64 bits. It is positive when o, a, b turn
// counter-clockwise with y upwards, negative when they turn clockwise, and 0 when they are
// collinear.
std::int64_t cross(const KT_DCI_Point& o, const KT_DCI_Point& a, const KT_DCI_Point& b) noexcept
{
    return (static_cast<std::int64_t>(a.x) - o.x) * (static_cast<std::int64_t>(b.y) - o.y)
        - (static_cast<std::int64_t>(a.y) - o.y) * (static_cast<std::int64_t>(b.x) - o.x);
}

bool same(const KT_DCI_Point& a, const KT_DCI_Point& b) noexcept
{
    return a.x == b.x && a.y == b.y;
}

// Whether p lies in the closed triangle a, b, c (counter-clockwise).
bool in_triangle(const KT_DCI_Point& p, const KT_DCI_Point& a, const KT_DCI_Point& b, const KT_DCI_Point& c) noexcept
{
    // Points on an edge or a corner count as inside, because each test accepts 0.
    return cross(a, b, p) >= 0 && cross(b, c, p) >= 0 && cross(c, a, p) >= 0;
}

int sign(std::int64_t v) noexcept
{
    return (v > 0) - (v < 0);
}

bool on_segment(const KT_DCI_Point& p, const KT_DCI_Point& a, const KT_DCI_Point& b) noexcept
{
    // Only a bounding-box test. It tells whether p lies on segment a, b only when p is already
    // known to be collinear with them, which segments_meet checks before calling it.
    return std::min(a.x, b.x) <= p.x && p.x <= std::max(a.x, b.x) && std::min(a.y, b.y) <= p.y
        && p.y <= std::max(a.y, b.y);
}

// Returns true for a proper crossing, where each segment's ends lie strictly on opposite sides of
// the other. It also returns true when an end of one segment lies on the other, so touching and
// overlapping collinear edges count as meeting.
bool segments_meet(const KT_DCI_Point& a, const KT_DCI_Point& b, const KT_DCI_Point& c, const KT_DCI_Point& d) noexcept
{
    const int d1 = sign(cross(a, b, c));
    const int d2 = sign(cross(a, b, d));
    const int d3 = sign(cross(c, d, a));
    const int d4 = sign(cross(c, d, b));
    if (d1 != d2 && d3 != d4 && d1 != 0 && d2 != 0 && d3 != 0 && d4 != 0)
        return true;
    return (d1 == 0 && on_segment(c, a, b)) || (d2 == 0 && on_segment(d, a, b)) || (d3 == 0 && on_segment(a, c, d))
        || (d4 == 0 && on_segment(b, c, d));
}

// Whether no two edges that are not neighbours meet.
bool is_simple(const std::vector<KT_DCI_Point>& p)
{
    // Compares every pair of edges, so the cost grows with the square of the point count. Edge i
    // runs from p[i] to p[i+1], and the last edge wraps to p[0].
    const std::size_t n = p.size();
    for (std::size_t i = 0; i < n; ++i) {
        for (std::size_t j = i + 1; j < n; ++j) {
            // Neighbouring edges share an end and would always meet. The first and last edges are
            // neighbours through p[0]. With three points every pair is skipped, so a triangle is
            // always simple.
            if (j == i + 1 || (i == 0 && j == n - 1))
                continue;
            if (segments_meet(p[i], p[(i + 1) % n], p[j], p[(j + 1) % n]))
                return false;
        }
    }
    return true;
}

}  // namespace

// Without an enabled clear action the call does nothing.
void KT_Host_Renderer::clear()
{
    if (auto action = kt_enabled_action<KT_Clear_Drawing_Buffer_Action>(m_renderer, KT_ACTION_CLEAR_DRAWING_BUFFER))
        action(m_renderer);
}

// Uses the device's dot action when it is enabled. Otherwise it clips the point to the window and
// the rendition's clip set and writes a one-pixel run.
void KT_Host_Renderer::dot(const KT_Rendition& rendition, const KT_DCI_Point& point, const std::uint32_t* color)
{
    if (auto action = kt_enabled_action<KT_Draw_DCI_Dot_Action>(m_renderer, KT_ACTION_DRAW_DCI_DOT)) {
        action(m_renderer, &rendition, &point, color);
        return;
    }
    // No dot action: one pixel through the device's row form.
    const kavel_draw::Target target = kavel_draw::Target::of(m_renderer);
    if (point.x < target.x_min || point.x > target.x_max || point.y < target.y_min || point.y > target.y_max)
        return;
    if (const KT_Contour_Set_Data* clip = rendition.get_clip_contour_set()) {
        const KT_Point p{static_cast<float>(point.x), static_cast<float>(point.y), static_cast<float>(point.z)};
        if (!clip->point_inside(p))
            return;
    }
    // The colour goes into a copy, so the caller's rendition is unchanged. Its low byte also
    // serves as the palette index for index8 targets.
    KT_Rendition colored(rendition);
    if (color) {
        colored.set_color(*color);
        colored.set_color_index(static_cast<std::uint8_t>(*color & 0xFF));
    }
    kavel_draw::Solid_Writer writer(target, &colored);
    writer.run(point.y, point.x, point.x);
}

// Without an enabled polytriangle action, the standard routine fills each three consecutive points
// as a triangle, clipped to the window and the rendition's clip set.
void KT_Host_Renderer::triangle_strip(const KT_Rendition& rendition, const KT_DCI_Point* points, std::int32_t count)
{
    if (!points || count < 3)
        return;
    if (auto action = kt_enabled_action<KT_Draw_DCI_Polytriangle_Action>(m_renderer, KT_ACTION_DRAW_DCI_POLYTRIANGLE))
        action(m_renderer, &rendition, count, points);
    else
        KD_Standard_Draw_DCI_Polytriangle(m_renderer, &rendition, count, points);
}

// Appends counter-clockwise triangles by ear clipping. It returns true, adding nothing, when fewer
// than three distinct points or zero area remain. It returns false for a self-intersecting outline
// or when no ear can be found, and in that case leaves the vector as it was.
bool KT_Host_Renderer::triangulate(const KT_DCI_Point* points, std::int32_t count, std::vector<KT_DCI_Point>& triangles)
{
    if (!points || count < 3)
        return true;
    // Without repeated points (the closing point included).
    std::vector<KT_DCI_Point> p;
    for (std::int32_t i = 0; i < count; ++i)
        if (p.empty() || !same(p.back(), points[i]))
            p.push_back(points[i]);
    // Drops points at the end that equal the first, so a closing point repeated as the last point
    // does not count as a vertex.
    while (p.size() > 1 && same(p.front(), p.back()))
        p.pop_back();
    if (p.size() < 3)
        return true;
    if (!is_simple(p))
        return false;
    // The sum is twice the signed area. For the square (0,0), (2,0), (2,2), (0,2) the terms are 0,
    // 4, 4 and 0, giving 8, which is positive, so that order is kept. A negative sum means
    // clockwise, and the order is reversed so that ears turn with a positive cross product.
    std::int64_t area = 0;
    for (std::size_t i = 0; i < p.size(); ++i)
        area += cross(KT_DCI_Point{0, 0, 0}, p[i], p[(i + 1) % p.size()]);
    if (area == 0)
        return true;
    if (area < 0)
        std::reverse(p.begin(), p.end());

    // Recorded so that a failure removes only the triangles this call added, not triangles the
    // caller already had in the vector.
    const std::size_t first_new = triangles.size();
    std::vector<std::size_t> ring(p.size());
    for (std::size_t i = 0; i < ring.size(); ++i)
        ring[i] = i;
    std::size_t misses = 0;
    std::size_t i = 0;
    while (ring.size() > 3) {
        const std::size_t n = ring.size();
        const KT_DCI_Point& a = p[ring[(i + n - 1) % n]];
        const KT_DCI_Point& b = p[ring[i % n]];
        const KT_DCI_Point& c = p[ring[(i + 1) % n]];
        const std::int64_t turn = cross(a, b, c);
        bool ear = turn > 0;
        for (std::size_t k = 0; ear && k < n; ++k) {
            const KT_DCI_Point& q = p[ring[k]];
            // Vertices at the same position as a corner are skipped, because in_triangle would
            // count them as inside.
            if (same(q, a) || same(q, b) || same(q, c))
                continue;
            ear = !in_triangle(q, a, b, c);
        }
        if (turn == 0 || ear) {
            // A straight corner makes no triangle; it is only dropped.
            if (ear)
                triangles.insert(triangles.end(), {a, b, c});
            // After the erase, index i % n points at what was c, which is tried next.
            ring.erase(ring.begin() + static_cast<std::ptrdiff_t>(i % n));
            misses = 0;
            continue;
        }
        // More than n corners in a row that are neither ears nor straight means no ear exists. The
        // triangles added so far are removed and the call fails.
        if (++misses > n) {
            triangles.resize(first_new);
            return false;
        }
        i = (i + 1) % n;
    }
    // The last three points become a triangle only if they turn counter-clockwise; a collinear
    // remainder adds nothing.
    if (cross(p[ring[0]], p[ring[1]], p[ring[2]]) > 0)
        triangles.insert(triangles.end(), {p[ring[0]], p[ring[1]], p[ring[2]]});
    return true;
}

void KT_Host_Renderer::polygon(const KT_Rendition& rendition, const KT_DCI_Point* points, std::int32_t count)
{
    if (!points || count < 3)
        return;
    std::vector<KT_DCI_Point> triangles;
    // An outline that cannot be triangulated is filled whole, row by row, under the nonzero
    // winding rule, clipped to the rendition's clip set.
    if (!triangulate(points, count, triangles)) {
        kavel_draw::fill_clipped_polygon(m_renderer, &rendition, count, points);
        return;
    }
    for (std::size_t t = 0; t + 2 < triangles.size(); t += 3)
        triangle_strip(rendition, &triangles[t], 3);
}

// Both ends are rounded to pixels, and a width below 1, or NaN, is taken as 1. For example, a line
// from (0,0) to (3,4) with width 1 gives length 5, major 4 and across 1.25, so t is 1, low is 0
// and high is 1.
void KT_Host_Renderer::line_strip(double x0, double y0, double x1, double y1, double width,
                                  KT_DCI_Point strip[4]) noexcept
{
    const std::int32_t ax = to_pixel(x0), ay = to_pixel(y0), bx = to_pixel(x1), by = to_pixel(y1);
    const double dx = static_cast<double>(bx) - ax;
    const double dy = static_cast<double>(by) - ay;
    const double length = std::sqrt(dx * dx + dy * dy);
    const double w = width == width && width > 1.0 ? width : 1.0;
    // The width across the major axis, so that every row (column) of the line gets the same
    // whole number of pixels and thin lines have no gaps.
    const double major = std::max(std::fabs(dx), std::fabs(dy));
    const double across = major > 0.0 ? w * length / major : w;
    // The pixel count is rounded and clamped between 1 and 1048576, so a zero-length or very steep
    // line still gets at least one pixel across.
    const auto t = static_cast<std::int32_t>(std::clamp(std::floor(across + 0.5), 1.0, 1048576.0));
    const std::int32_t low = t / 2;     // below or left of the centre line
    const std::int32_t high = t - low;  // the centre pixel and above or right of it
    if (major == 0.0) {
        // A point: a square of t pixels, centred on it.
        strip[0] = KT_DCI_Point{ax - low, ay - high, 0};
        strip[1] = KT_DCI_Point{ax + high, ay - high, 0};
        strip[2] = KT_DCI_Point{ax - low, ay + low, 0};
        strip[3] = KT_DCI_Point{ax + high, ay + low, 0};
        return;
    }
    if (std::fabs(dy) >= std::fabs(dx)) {
        // Mostly vertical: columns ax - low .. ax + high - 1 on each row.
        strip[0] = KT_DCI_Point{ax - low, ay, 0};
        strip[1] = KT_DCI_Point{ax + high, ay, 0};
        strip[2] = KT_DCI_Point{bx - low, by, 0};
        strip[3] = KT_DCI_Point{bx + high, by, 0};
    } else {
        // Mostly horizontal: rows ay - high + 1 .. ay + low on each column.
        strip[0] = KT_DCI_Point{ax, ay - high, 0};
        strip[1] = KT_DCI_Point{ax, ay + low, 0};
        strip[2] = KT_DCI_Point{bx, by - high, 0};
        strip[3] = KT_DCI_Point{bx, by + low, 0};
    }
}

void KT_Host_Renderer::line(const KT_Rendition& rendition, double x0, double y0, double x1, double y1, double width)
{
    KT_DCI_Point strip[4];
    line_strip(x0, y0, x1, y1, width, strip);
    triangle_strip(rendition, strip, 4);
}

// xy holds count x, y pairs. A single point is drawn as a zero-length line, which gives a t by t
// square. Every other pair of neighbouring points becomes a separate strip, so segments overlap at
// shared points.
void KT_Host_Renderer::polyline(const KT_Rendition& rendition, const double* xy, std::int32_t count, double width)
{
    if (!xy || count < 1)
        return;
    if (count == 1) {
        line(rendition, xy[0], xy[1], xy[0], xy[1], width);
        return;
    }
    for (std::int32_t i = 0; i + 1 < count; ++i)
        line(rendition, xy[2 * i], xy[2 * i + 1], xy[2 * i + 2], xy[2 * i + 3], width);
}

void KT_Host_Renderer::image(const KT_Rendition& rendition, const KT_DCI_Point& top_left, const KT_Shared_Image& image)
{
    if (auto action = kt_enabled_action<KT_Draw_DCI_Image_Action>(m_renderer, KT_ACTION_DRAW_DCI_IMAGE))
        action(m_renderer, &rendition, &top_left, &image);
    else
        KD_Standard_Draw_DCI_Image(m_renderer, &rendition, &top_left, &image);
}

// Hands the image straight to the row action of its format when that action is enabled, after
// cutting out the part inside the window. Any other format, or a missing or disabled action, goes
// through image().
void KT_Host_Renderer::row_image(const KT_Rendition& rendition, const KT_DCI_Point& top_left,
                                 const KT_Shared_Image& image)
{
    int action_number = 0;
    switch (image.get_format()) {
    case KT_Shared_Image::format_index8: action_number = KT_ACTION_DRAW_INDEX8_IMAGE; break;
    case KT_Shared_Image::format_rgb32: action_number = KT_ACTION_DRAW_RGB32_IMAGE; break;
    case KT_Shared_Image::format_bitonal: action_number = KT_ACTION_DRAW_DCI_BITONAL_IMAGE; break;
    default: break;
    }
    const KT_Renderer_Action* record = m_renderer ? m_renderer->get_action(action_number) : nullptr;
    if (action_number == 0 || !record || !record->enabled || !record->function) {
        this->image(rendition, top_left, image);
        return;
    }
    // The part of the image inside the window.
    const kavel_draw::Target target = kavel_draw::Target::of(m_renderer);
    const std::int64_t width = image.get_width();
    const std::int64_t height = image.get_height();
    const std::int64_t k_first = std::max<std::int64_t>(0, target.x_min - top_left.x);
    const std::int64_t k_last = std::min<std::int64_t>(width - 1, target.x_max - top_left.x);
    // Image rows run downwards, with row r at y = top_left.y - r. For example, top_left.y 10,
    // height 5, y_min 8 and y_max 100 give rows 0..2, drawn at y 10 down to 8.
    const std::int64_t r_first = std::max<std::int64_t>(0, static_cast<std::int64_t>(top_left.y) - target.y_max);
    const std::int64_t r_last =
        std::min<std::int64_t>(height - 1, static_cast<std::int64_t>(top_left.y) - target.y_min);
    if (k_first > k_last || r_first > r_last)
        return;
    const std::int64_t columns = k_last - k_first + 1;
    const std::int64_t rows = r_last - r_first + 1;
    const KT_DCI_Point start{static_cast<std::int32_t>(top_left.x + k_first),
                             static_cast<std::int32_t>(top_left.y - r_first), top_left.z};
    const KT_DCI_Point end{static_cast<std::int32_t>(top_left.x + k_last),
                           static_cast<std::int32_t>(top_left.y - r_last), top_left.z};
    // Rows of exactly the drawn columns, so that every action reads them alike (the RGB32
    // action takes its row length from the stride).
    const bool bitonal = image.get_format() == KT_Shared_Image::format_bitonal;
    const std::int64_t pixel_bytes = image.get_format() == KT_Shared_Image::format_rgb32 ? 4 : 1;
    const std::int64_t stride = bitonal ? (columns + 7) / 8 : columns * pixel_bytes;
    // Zero-filled, because bitonal bits are only ORed into it.
    std::vector<std::uint8_t> cut(static_cast<std::size_t>(stride * rows), 0);
    for (std::int64_t r = 0; r < rows; ++r) {
        const std::uint8_t* in = image.get_row(static_cast<std::int32_t>(r_first + r));
        std::uint8_t* out = cut.data() + r * stride;
        if (!bitonal) {
            std::memcpy(out, in + k_first * pixel_bytes, static_cast<std::size_t>(columns * pixel_bytes));
            continue;
        }
        for (std::int64_t k = 0; k < columns; ++k) {
            const std::int64_t bit = k_first + k;
            // Bits are read most significant first. With k_first 3, source bit 3 (mask 0x10 of
            // byte 0) becomes output bit 0 (mask 0x80).
            if ((in[bit / 8] >> (7 - bit % 8)) & 1)
                out[k / 8] = static_cast<std::uint8_t>(out[k / 8] | (0x80u >> (k % 8)));
        }
    }
    if (bitonal) {
        const KT_Bitonal_Format format = image.get_bitonal_format();
        // The stored function is called through the pointer type of its format: the bitonal type
        // takes the image's own format record, and the other two formats share the plain row type.
        reinterpret_cast<KT_Draw_DCI_Bitonal_Image_Action>(record->function)(
            m_renderer, &rendition, &start, &end, static_cast<std::int32_t>(stride), cut.data(), &format);
    } else {
        reinterpret_cast<KT_Draw_Row_Image_Action>(record->function)(m_renderer, &rendition, &start, &end,
                                                                     static_cast<std::int32_t>(stride), cut.data());
    }
}
