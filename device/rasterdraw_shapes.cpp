// The drawing actions that set single pixels: dots, block dots, triangle strips, and the
// clear of the whole page raster.
#include "device/rasterdraw.h"

#include <algorithm>
#include <array>
#include <bit>
#include <climits>
#include <cmath>
#include <cstring>
#include <memory>
#include <new>
#include <optional>
#include <vector>

#include "device/raster.h"
#include "device/rasterdraw_frame.h"
#include "kavel/contour_set.h"
#include "kavel/counted.h"
#include "kavel/object.h"
#include "kavel/rendition.h"
#include "kavel/shared_image.h"
#include "kavel/standard_draw.h"

using namespace raster_draw;

namespace {

// These labels name each action in the errors it throws and in the memory errors that
// with_memory_errors maps.
constexpr WCHAR k_dot_label[] = u"raster_plotter_draw_dci_dot";
constexpr WCHAR k_block_dot_label[] = u"raster_plotter_draw_over400dpi_dci_dot";
constexpr WCHAR k_polytriangle_label[] = u"raster_plotter_draw_dci_polytriangle";
constexpr WCHAR k_clear_label[] = u"raster_plotter_clear_drawing_buffer";

// A host colour word (red in bits 16..23) as the 32-bit raster stores it: pure black and pure
// white exchanged, then red and blue exchanged so that red is the low byte; the top byte stays.
constexpr std::uint32_t stored_rgb32(std::uint32_t color) noexcept
{
    // The black/white exchange works on the host word, before red and blue swap places. Pure red
    // 0x00FF0000 passes the exchange unchanged; the swap then moves 0xFF into the low byte, giving
    // 0x000000FF.
    const std::uint32_t c = SwapBlackWhite32(color);
    return (c & 0xFF00FF00u) | ((c >> 16) & 0xFFu) | ((c & 0xFFu) << 16);
}

// The value to write and the colour system that picks the put call. It is computed once per
// action, so every pixel of a block dot gets the same value.
struct Dot_Value {
    std::int32_t color_system;
    std::uint32_t value;
};

// An explicit `color` overrides the rendition. For index8 only its low byte is used; without it,
// the rendition's colour index is used.
Dot_Value dot_value(const RASTER_Driver& driver, const KT_Rendition& rendition, const std::uint32_t* color,
                    const WCHAR* location)
{
    const std::uint32_t c = color ? *color : rendition.get_color();
    switch (driver.m_color_system) {
    case kColorSystemIndex8: return {kColorSystemIndex8, color ? (*color & 0xFFu) : rendition.get_color_index()};
    case kColorSystemRgb32: return {kColorSystemRgb32, stored_rgb32(c)};
    case kColorSystemBitonal: {
        // Bitonal writes 1 for a dot that contrasts with the back colour. With a white back
        // (0x00FFFFFF), colour 0 gives 1. With a black back (0), colour 0x000080 gives 1 and
        // colour 0 gives 0.
        const bool white_back = rgb_of(driver.m_back_color) != 0;
        const bool black_dot = rgb_of(c) == 0;
        return {kColorSystemBitonal, (white_back ? black_dot : !black_dot) ? 1u : 0u};
    }
    // Any other colour system throws, so the action draws nothing. throw_color_system_error never
    // returns.
    default: throw_color_system_error(location);
    }
}

void put_dot(Ivra::ImageContext& context, const Dot_Value& dot, int column, int row)
{
    switch (dot.color_system) {
    case kColorSystemIndex8: context.put8(column, row, static_cast<unsigned char>(dot.value)); break;
    case kColorSystemRgb32: context.put32(column, row, dot.value); break;
    // Only the bitonal case reaches here, with a value of 0 or 1.
    default: context.put1(column, row, static_cast<int>(dot.value)); break;
    }
}

bool clip_contains(const KT_Contour_Set_Data& clip, std::int64_t x, std::int64_t y, std::int32_t z) noexcept
{
    // The test runs in page coordinates, before any flip or transform; the z coordinate goes in as
    // the third coordinate.
    return clip.point_inside(KT_Point{static_cast<float>(x), static_cast<float>(y), static_cast<float>(z)});
}

}  // namespace

void raster_plotter_draw_dci_dot(KT_Renderer_Data* device, const KT_Rendition* rendition, const KT_DCI_Point* point,
                                 const std::uint32_t* color)
{
    RASTER_Driver& driver = *as_driver(device);
    if (!begin_action(driver) || !point)
        return;
    // A point off the page is dropped before any clip test or transform.
    if (point->y < 0 || point->y > driver.m_max_y || point->x < 0 || point->x > driver.m_max_x)
        return;
    const KT_Rendition& r = rendition_or_default(rendition);
    if (KT_Contour_Set_Data* clip_set = r.get_clip_contour_set()) {
        KT_Counted_Ref<KT_Contour_Set_Data> clip(clip_set);
        if (!clip_contains(*clip.get(), point->x, point->y, point->z))
            return;
    }
    std::int32_t x = point->x;
    std::int32_t y = point->y;
    // The transform turns page coordinates into a raster column and row, and the extent check uses
    // the result. dot_value runs before that check, so an unknown colour system throws even when
    // there is no raster to draw on.
    driver.raster_plotter_transform_point(x, y);
    const Dot_Value dot = dot_value(driver, r, color, k_dot_label);
    if (!driver.m_raster.m_context || !raster_extent(driver).contains(x, y))
        return;
    with_memory_errors(k_dot_label, [&] { put_dot(*driver.m_raster.m_context, dot, x, y); });
}

void raster_plotter_draw_over400dpi_dci_dot(KT_Renderer_Data* device, const KT_Rendition* rendition,
                                            const KT_DCI_Point* point, const std::uint32_t* color)
{
    RASTER_Driver& driver = *as_driver(device);
    if (!begin_action(driver) || !point)
        return;
    const KT_Rendition& r = rendition_or_default(rendition);
    const Dot_Value dot = dot_value(driver, r, color, k_block_dot_label);

    const std::int64_t x = point->x;
    const std::int64_t y = point->y;
    const std::int64_t max_x = driver.m_max_x;
    const std::int64_t max_y = driver.m_max_y;
    std::int64_t x0;
    std::int64_t r0;
    int size;
    // Above 600 dpi the block is 4x4, otherwise 2x2, and both are pushed back inside the page at
    // its edges. With max_x=1000 and x=1000, x0=997 gives columns 997..1000. With max_y=800 and
    // y=800, r0=-2 is raised to 0, giving rows 0..3. With y=0, r0=798 is lowered to 797, giving
    // rows 797..800.
    if (driver.m_dpi > 600) {
        size = 4;
        x0 = x > max_x - 3 ? max_x - 3 : (x > 0 ? x - 1 : x);
        r0 = max_y - y - 2;
        if (r0 < 0)
            r0 = 0;
        if (r0 > max_y - 3)
            r0 = max_y - 3;
    } else {
        size = 2;
        // With max_y=800 and y=5, r0=794, so the block covers rows 794 and 795, where 795 is the
        // flipped y. With y=800, r0=0, giving rows 0 and 1.
        x0 = std::min(x, max_x - 1);
        r0 = max_y - std::min(y + 1, max_y);
    }

    Ivra::ImageContext* context = driver.m_raster.m_context;
    if (!context)
        return;
    const Raster_Extent extent = raster_extent(driver);
    KT_Counted_Ref<KT_Contour_Set_Data> clip(r.get_clip_contour_set());
    with_memory_errors(k_block_dot_label, [&] {
        // Columns outer, rows inner: the order of the block's pixels.
        for (int i = 0; i < size; ++i) {
            for (int j = 0; j < size; ++j) {
                const std::int64_t column = x0 + i;
                const std::int64_t row = r0 + j;
                if (!extent.contains(column, row))
                    continue;
                // The row is turned back into a page y so the clip is tested in the same
                // coordinates as the single dot. A rendition without a clip skips the test.
                if (clip && !clip_contains(*clip.get(), column, max_y - row, point->z))
                    continue;
                put_dot(*context, dot, static_cast<int>(column), static_cast<int>(row));
            }
        }
    });
}

void raster_plotter_draw_dci_polytriangle(KT_Renderer_Data* device, const KT_Rendition* rendition, std::int32_t count,
                                          const KT_DCI_Point* points)
{
    RASTER_Driver& driver = *as_driver(device);
    if (!begin_action(driver))
        return;
    const KT_Rendition& r = rendition_or_default(rendition);
    // Clipped or pattern-filled strips go to the standard drawing. Memory failures there still
    // become this action's memory error.
    if (r.get_clip_contour_set() || r.get_fill_mode() == KT_Rendition::fill_pattern) {
        with_memory_errors(k_polytriangle_label,
                           [&] { KD_Standard_Draw_DCI_Polytriangle(device, rendition, count, points); });
        return;
    }
    if (!points || count < 3)
        return;

    // A line weight of zero or below counts as 1. At 600 dpi a weight of 0.5 gives 30. The result
    // never drops below 1 and is capped at INT32_MAX.
    const float w = r.get_line_weight() > 0.0f ? r.get_line_weight() : 1.0f;
    const float scaled = static_cast<float>(driver.m_dpi) * 0.1f * w;
    std::int32_t weight = 1;
    if (scaled >= static_cast<float>(INT32_MAX))
        weight = INT32_MAX;
    else if (scaled >= 1.0f)
        weight = static_cast<std::int32_t>(scaled);

    with_memory_errors(k_polytriangle_label, [&] {
        // The points form a strip: triangle k uses points k, k+1 and k+2, so n points give n-2
        // triangles. The last argument is whether the triangle's bounding box is wider than tall.
        for (std::int32_t k = 0; k + 2 < count; ++k) {
            const KT_DCI_Point* t = points + k;
            const std::int64_t dx =
                std::int64_t{std::max({t[0].x, t[1].x, t[2].x})} - std::min({t[0].x, t[1].x, t[2].x});
            const std::int64_t dy =
                std::int64_t{std::max({t[0].y, t[1].y, t[2].y})} - std::min({t[0].y, t[1].y, t[2].y});
            KD_Fill_2DI_Polygon(device, rendition, 3, t, 1, weight, dx > dy, false);
        }
    });
}

void raster_plotter_clear_drawing_buffer(KT_Renderer_Data* device)
{
    RASTER_Driver& driver = *as_driver(device);
    // Clearing registers the device but makes no cancellation check. Without an image, nothing is
    // cleared.
    register_current(driver);
    switch (driver.m_color_system) {
    case kColorSystemIndex8:
    case kColorSystemRgb32:
    case kColorSystemBitonal:
        if (driver.m_raster.m_image)
            driver.m_raster.m_image->clear();
        return;
    default: throw_color_system_error(k_clear_label);
    }
}
