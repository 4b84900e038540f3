/*
 * Implements a drawing device for tests whose draw actions write pixel values into a grid, and
 * each action appends an Action_Call to m_calls before doing anything else. The constructor
 * installs the dot and clear actions plus at most one row-image action chosen by Rows, and
 * install_polytriangle and install_dci_image add more. Actions reach the device by casting the
 * renderer pointer back to Test_Device, and every pixel goes through put, which counts writes per
 * pixel and counts off-grid writes separately. Tests read the grid, the counts and the call log,
 * and call reset between draws; reference_triangle gives an expected pixel set to compare with a
 * filled triangle.
 */
#include "test_device.h"

#include <algorithm>
#include <cstring>

#include "kavel/palette.h"
#include "kavel/standard_draw.h"

namespace {

// The cast is unchecked, so these actions are only valid when the renderer they receive is a
// Test_Device.
Test_Device* self(KT_Renderer_Data* renderer)
{
    return static_cast<Test_Device*>(renderer);
}

// The rows of a row-image call: top row first, columns from the smaller x.
struct Row_Geometry {
    std::int64_t x_first, top, width, rows;
};

// The two corners may come in either order. For example, start (5, 2) and end (3, 4) give x_first
// 3, top 4, width 3 and rows 3, so row 0 is drawn at y = 4 and row 2 at y = 2.
Row_Geometry geometry(const KT_DCI_Point* start, const KT_DCI_Point* end)
{
    const std::int64_t x0 = std::min(start->x, end->x);
    const std::int64_t x1 = std::max(start->x, end->x);
    const std::int64_t y0 = std::min(start->y, end->y);
    const std::int64_t y1 = std::max(start->y, end->y);
    return Row_Geometry{x0, y1, x1 - x0 + 1, y1 - y0 + 1};
}

// A null start or end is logged as a default point, which is how clear_action logs a call that has
// no points.
void record(KT_Renderer_Data* renderer, int action, const KT_DCI_Point* start, const KT_DCI_Point* end,
            std::int32_t stride)
{
    self(renderer)->m_calls.push_back(
        Action_Call{action, start ? *start : KT_DCI_Point{}, end ? *end : KT_DCI_Point{}, stride});
}

void dot_action(KT_Renderer_Data* renderer, const KT_Rendition* rendition, const KT_DCI_Point* point,
                const std::uint32_t* color)
{
    record(renderer, KT_ACTION_DRAW_DCI_DOT, point, point, 0);
    Test_Device* device = self(renderer);
    // Outside colour system 0, the pixel holds the full 32-bit colour, taken from the argument or
    // else from the rendition.
    std::uint32_t c = color ? *color : rendition->get_color();
    // In colour system 0, the pixel holds an index instead: the low byte of the given colour, or
    // else the rendition's colour index.
    if (device->get_current_renderer_options().color_system() == 0)
        c = color ? (*color & 0xFF) : rendition->get_color_index();
    device->put(point->x, point->y, c);
}

void index8_action(KT_Renderer_Data* renderer, const KT_Rendition*, const KT_DCI_Point* start, const KT_DCI_Point* end,
                   std::int32_t stride, const std::uint8_t* rows)
{
    record(renderer, KT_ACTION_DRAW_INDEX8_IMAGE, start, end, stride);
    const Row_Geometry g = geometry(start, end);
    // Each row starts `stride` bytes after the previous one, with one byte per pixel, and the byte
    // is stored unchanged as the pixel value.
    for (std::int64_t i = 0; i < g.rows; ++i)
        for (std::int64_t k = 0; k < g.width; ++k)
            self(renderer)->put(g.x_first + k, g.top - i, rows[i * stride + k]);
}

void rgb32_action(KT_Renderer_Data* renderer, const KT_Rendition*, const KT_DCI_Point* start, const KT_DCI_Point* end,
                  std::int32_t stride, const std::uint8_t* rows)
{
    record(renderer, KT_ACTION_DRAW_RGB32_IMAGE, start, end, stride);
    const Row_Geometry g = geometry(start, end);
    // The number of pixels per row comes from the stride when it is positive (stride 12 gives 3),
    // and falls back to the width otherwise.
    const std::int64_t n = stride > 0 ? stride / 4 : g.width;
    for (std::int64_t i = 0; i < g.rows; ++i)
        for (std::int64_t k = 0; k < n; ++k) {
            std::uint32_t word;
            // The memcpy reads four bytes without needing the row pointer to be aligned, and the
            // word is stored in host byte order.
            std::memcpy(&word, rows + i * n * 4 + k * 4, 4);
            self(renderer)->put(g.x_first + k, g.top - i, word);
        }
}

void bitonal_action(KT_Renderer_Data* renderer, const KT_Rendition* rendition, const KT_DCI_Point* start,
                    const KT_DCI_Point* end, std::int32_t stride, const std::uint8_t* rows,
                    const KT_Bitonal_Format* format)
{
    record(renderer, KT_ACTION_DRAW_DCI_BITONAL_IMAGE, start, end, stride);
    Test_Device* device = self(renderer);
    // A format other than the device's own is left to the standard routine. The call is logged
    // either way, because record runs first.
    if (format->format != device->get_current_renderer_options().bitonal_format().format) {
        KD_Standard_Draw_DCI_Bitonal_Image(renderer, rendition, start, end, stride, rows, format);
        return;
    }
    const Row_Geometry g = geometry(start, end);
    // The most significant bit of each byte is the leftmost pixel. For example, k = 10 reads byte
    // 1 shifted right by 5, so the pixel value is 0 or 1.
    for (std::int64_t i = 0; i < g.rows; ++i)
        for (std::int64_t k = 0; k < g.width; ++k)
            device->put(g.x_first + k, g.top - i, (rows[i * stride + k / 8] >> (7 - k % 8)) & 1);
}

void clear_action(KT_Renderer_Data* renderer)
{
    // This only logs the call: the grid and the write counts are left untouched.
    record(renderer, KT_ACTION_CLEAR_DRAWING_BUFFER, nullptr, nullptr, 0);
}

void polytriangle_action(KT_Renderer_Data* renderer, const KT_Rendition* rendition, std::int32_t count,
                         const KT_DCI_Point* points)
{
    // The log stores the first and the last point, and the stride field carries the point count.
    record(renderer, KT_ACTION_DRAW_DCI_POLYTRIANGLE, points, points + (count > 0 ? count - 1 : 0), count);
    // A clipped rendition, or fill mode 64, goes to the standard routine instead of the
    // per-triangle fill below.
    if (rendition->get_clip_contour_set() || rendition->get_fill_mode() == 64) {
        KD_Standard_Draw_DCI_Polytriangle(renderer, rendition, count, points);
        return;
    }
    // The points form a strip in which each consecutive triple is one triangle, so 5 points give 3
    // fills (k = 0, 1, 2), and fewer than 3 points give none.
    for (std::int32_t k = 0; k + 2 < count; ++k)
        KD_Fill_2DI_Polygon(renderer, rendition, 3, points + k, 1, 36, false, false);
}

void dci_image_action(KT_Renderer_Data* renderer, const KT_Rendition* rendition, const KT_DCI_Point* point,
                      const KT_Shared_Image* image)
{
    record(renderer, KT_ACTION_DRAW_DCI_IMAGE, point, point, 0);
    // The device only logs this action; the drawing itself is done by the standard routine.
    KD_Standard_Draw_DCI_Image(renderer, rendition, point, image);
}

}  // namespace

// Colour system 0 maps to index8 and 2 maps to bitonal, while every other value, including
// negative ones, maps to rgb32.
Test_Device::Rows Test_Device::rows_of(std::int32_t color_system)
{
    switch (color_system) {
    case 0: return Rows::index8;
    case 2: return Rows::bitonal;
    default: return Rows::rgb32;
    }
}

// The grid holds (max_x + 1) × (max_y + 1) pixels because both maxima are inclusive, and every
// value and write count starts at 0.
Test_Device::Test_Device(int max_x, int max_y, std::int32_t color_system, Rows rows, std::int32_t bitonal_format)
    : m_max_x(max_x), m_max_y(max_y),
      m_values(static_cast<std::size_t>(max_x + 1) * static_cast<std::size_t>(max_y + 1), 0),
      m_writes(m_values.size(), 0)
{
    set_standard_actions(false);
    m_current_renderer_options.set_color_system(color_system);
    // The window size is stored as the inclusive maxima, not as the pixel counts.
    m_current_renderer_options.set_window_size(KT_Int_XY(max_x, max_y));
    m_current_renderer_options.set_bitonal_format(bitonal_format);
    set_action(KT_ACTION_DRAW_DCI_DOT, &dot_action, nullptr);
    set_action(KT_ACTION_CLEAR_DRAWING_BUFFER, &clear_action, nullptr);
    switch (rows) {
    case Rows::index8: set_action(KT_ACTION_DRAW_INDEX8_IMAGE, &index8_action, nullptr); break;
    case Rows::rgb32: set_action(KT_ACTION_DRAW_RGB32_IMAGE, &rgb32_action, nullptr); break;
    case Rows::bitonal: set_action(KT_ACTION_DRAW_DCI_BITONAL_IMAGE, &bitonal_action, nullptr); break;
    // With Rows::none, only the dot and clear actions are installed.
    case Rows::none: break;
    }
}

void Test_Device::install_polytriangle()
{
    set_action(KT_ACTION_DRAW_DCI_POLYTRIANGLE, &polytriangle_action, nullptr);
}

void Test_Device::install_dci_image()
{
    set_action(KT_ACTION_DRAW_DCI_IMAGE, &dci_image_action, nullptr);
}

// Colour i is written to entry i in order, so the palette size becomes colors.size(), and the
// initial flag picks which option set receives it.
void Test_Device::set_palette(const std::vector<std::uint32_t>& colors, bool initial)
{
    KT_Palette palette;
    for (std::size_t i = 0; i < colors.size(); ++i)
        palette.set_entry(static_cast<int>(i), colors[i]);
    (initial ? m_initial_renderer_options : m_current_renderer_options).set_palette(palette);
}

void Test_Device::move_window_to_initial()
{
    const std::int32_t color_system = m_current_renderer_options.color_system();
    const std::int32_t format = m_current_renderer_options.bitonal_format().format;
    // Clearing the current options drops their window, so only the colour system and bitonal
    // format are restored afterwards, and the window goes to the initial options alone.
    m_current_renderer_options.clear();
    m_current_renderer_options.set_color_system(color_system);
    m_current_renderer_options.set_bitonal_format(format);
    m_initial_renderer_options.set_window_size(KT_Int_XY(m_max_x, m_max_y));
}

void Test_Device::put(std::int64_t x, std::int64_t y, std::uint32_t v)
{
    if (!in_grid(x, y)) {
        ++m_outside;
        return;
    }
    // Pixels are stored row by row. For example, with max_x 9, the point (3, 2) lands at 2 × 10 +
    // 3 = 23, and a later write to the same point replaces the value while raising its count.
    const std::size_t at = index(static_cast<int>(x), static_cast<int>(y));
    m_values[at] = v;
    ++m_writes[at];
}

// Only the write counts are consulted, so a pixel written with value 0 still appears in the set.
Pixel_Set Test_Device::written() const
{
    Pixel_Set set;
    for (int y = 0; y <= m_max_y; ++y)
        for (int x = 0; x <= m_max_x; ++x)
            if (m_writes[index(x, y)] > 0)
                set.emplace(x, y);
    return set;
}

int Test_Device::most_writes() const
{
    // The write count of a pixel that was never written is 0, so an untouched grid answers 0, and
    // an empty grid also answers 0.
    return m_writes.empty() ? 0 : *std::max_element(m_writes.begin(), m_writes.end());
}

int Test_Device::count_calls(int action) const
{
    return static_cast<int>(
        std::count_if(m_calls.begin(), m_calls.end(), [&](const Action_Call& c) { return c.action == action; }));
}

// Installed actions and renderer options are kept, so one device can serve several draws in a
// test.
void Test_Device::reset()
{
    std::fill(m_values.begin(), m_values.end(), 0);
    std::fill(m_writes.begin(), m_writes.end(), 0);
    m_outside = 0;
    m_calls.clear();
}

// Every pixel in the bounding box of the three points is tested against all three edge functions,
// which are computed in 64-bit arithmetic.
Pixel_Set reference_triangle(KT_DCI_Point a, KT_DCI_Point b, KT_DCI_Point c)
{
    Pixel_Set set;
    auto cross = [](const KT_DCI_Point& o, const KT_DCI_Point& p, std::int64_t x, std::int64_t y) {
        return (static_cast<std::int64_t>(p.x) - o.x) * (y - o.y) - (static_cast<std::int64_t>(p.y) - o.y) * (x - o.x);
    };
    // Collinear points make a degenerate triangle, which covers no pixel.
    if (cross(a, b, c.x, c.y) == 0)
        return set;
    // Swapping b and c makes the orientation positive, so that the pixels inside have f > 0 on
    // every edge.
    if (cross(a, b, c.x, c.y) < 0)
        std::swap(b, c);
    const KT_DCI_Point v[3] = {a, b, c};
    const int x0 = std::min({a.x, b.x, c.x}), x1 = std::max({a.x, b.x, c.x});
    const int y0 = std::min({a.y, b.y, c.y}), y1 = std::max({a.y, b.y, c.y});
    for (int y = y0; y <= y1; ++y)
        for (int x = x0; x <= x1; ++x) {
            bool inside = true;
            for (int e = 0; e < 3 && inside; ++e) {
                const KT_DCI_Point& p = v[e];
                const KT_DCI_Point& q = v[(e + 1) % 3];
                const std::int64_t f = cross(p, q, x, y);
                // For example, with a = (0, 0), b = (2, 0) and c = (0, 2), the pixel (0, 1) has f
                // = 0 on edge c→a, whose y falls, so it counts. The pixel (1, 1) has f = 0 on edge
                // b→c, whose y rises, so it does not count.
                const bool left = q.y < p.y;
                const bool top = q.y == p.y && q.x < p.x;
                inside = f > 0 || (f == 0 && (left || top));
            }
            if (inside)
                set.emplace(x, y);
        }
    return set;
}
