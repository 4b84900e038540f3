// The row-image actions: rows of 8-bit indices, of 32-bit host colours and of bits, between
// two opposite corners, with the colour substitution of the custom data.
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

constexpr WCHAR k_rgb32_label[] = u"raster_plotter_draw_rgb32_image";
constexpr WCHAR k_index8_label[] = u"raster_plotter_draw_index8_image";
constexpr WCHAR k_bitonal_label[] = u"raster_plotter_draw_dci_bitonal_image";

// Where the rows of a row image go, after the common start (start point on the page, both
// points flipped). Source row i goes to raster row first_row + i, from column first_column.
struct Row_Image_Place {
    std::int64_t first_column;
    std::int64_t width;
    std::int64_t first_row;
    std::int64_t rows;
};

// The common start's range check and flip; false when the image is dropped.
bool place_row_image(const RASTER_Driver& driver, const KT_DCI_Point* start, const KT_DCI_Point* end,
                     Row_Image_Place& place) noexcept
{
    if (!start || !end)
        return false;
    if (start->y < 0 || start->y > driver.m_max_y || start->x < 0 || start->x > driver.m_max_x)
        return false;
    const std::int64_t y0 = std::int64_t{driver.m_max_y} - start->y;
    const std::int64_t y1 = std::int64_t{driver.m_max_y} - end->y;
    const std::int64_t x_min = std::min<std::int64_t>(start->x, end->x);
    const std::int64_t x_max = std::max<std::int64_t>(start->x, end->x);
    place.first_column = x_min;
    place.width = x_max - x_min + 1;
    place.first_row = std::min(y0, y1);
    place.rows = std::max(y0, y1) - place.first_row + 1;
    return true;
}

// The source rows i (begin <= i < end) of `rows` rows written from raster row `first_row`
// downwards that land on the raster.
struct Row_Range {
    std::int64_t begin = 0;
    std::int64_t end = 0;
};

Row_Range visible_rows(std::int64_t first_row, std::int64_t rows, const Raster_Extent& extent) noexcept
{
    const std::int64_t begin = std::max<std::int64_t>(0, -first_row);
    const std::int64_t end = std::min(rows, extent.height - first_row);
    return end > begin ? Row_Range{begin, end} : Row_Range{};
}

// A row image placed on the page, with the columns of it that land on the raster.
struct Row_Image_Target {
    Row_Image_Place place{};
    Raster_Extent extent{};
    Column_Span span{};
    Ivra::ImageContext* context = nullptr;
};

// Places a row image whose rows hold `per_row` pixels (the placed width when not given) and
// finds its columns on the raster; false when nothing of it can be drawn.
bool target_row_image(const RASTER_Driver& driver, const KT_DCI_Point* start, const KT_DCI_Point* end,
                      const std::uint8_t* rows, std::optional<std::int64_t> per_row, Row_Image_Target& target) noexcept
{
    if (!place_row_image(driver, start, end, target.place) || !rows)
        return false;
    target.extent = raster_extent(driver);
    target.span = visible_columns(target.place.first_column, per_row.value_or(target.place.width), target.extent);
    target.context = driver.m_raster.m_context;
    return target.context && target.span.count > 0;
}

// Calls `put_row(i, row)` for each source row i of the image that lands on the raster, `row`
// being its raster row; memory the imaging library cannot have is the action's memory error.
template <class Put_Row>
void put_visible_rows(const WCHAR* location, const Row_Image_Target& target, Put_Row&& put_row)
{
    with_memory_errors(location, [&] {
        const Row_Range visible = visible_rows(target.place.first_row, target.place.rows, target.extent);
        for (std::int64_t i = visible.begin; i < visible.end; ++i)
            put_row(i, target.place.first_row + i);
    });
}

// ---- the index8 substitution ----------------------------------------------------------------

// The index each index becomes under the device's colour substitution.
std::array<std::uint8_t, 256> index_substitution(const RASTER_Driver& driver) noexcept
{
    std::array<std::uint8_t, 256> map{};
    for (int v = 0; v < 256; ++v) {
        std::uint8_t result = static_cast<std::uint8_t>(v);
        if (driver.m_draw_to_black) {
            result = v == 0 ? 0 : static_cast<std::uint8_t>(driver.m_black_index & 0xFF);
        } else {
            for (int n = 0; n < 3; ++n) {
                if (driver.m_compare_index[n] != -1 && driver.m_compare_index[n] == v) {
                    result = static_cast<std::uint8_t>(driver.m_swap_index[n] & 0xFF);
                    break;
                }
            }
        }
        map[static_cast<std::size_t>(v)] = result;
    }
    return map;
}

// ---- the RGB32 substitution -----------------------------------------------------------------

constexpr std::uint32_t stored_word(const RasterRgb& c) noexcept
{
    return std::uint32_t{c.red} | std::uint32_t{c.green} << 8 | std::uint32_t{c.blue} << 16;
}

// The colour conversion of the RGB32 action over stored pixels (red in the low byte, black
// and white already exchanged).
class Rgb_Substitution {
public:
    explicit Rgb_Substitution(const RASTER_Driver& driver) noexcept
        : m_on(driver.m_change_color != 0), m_to_black(driver.m_draw_to_black != 0)
    {
        for (int n = 0; n < 3; ++n) {
            if (!driver.m_convert_color[n])
                continue;  // never equal to a 24-bit colour: the row never matches
            m_compare[n] = SwapBlackWhite32(stored_word(driver.m_compare_rgb[n]));
            // A replacement of black is stored as the raster stores black.
            const std::uint32_t swap = stored_word(driver.m_swap_rgb[n]);
            m_swap[n] = swap == 0 ? 0x00FFFFFFu : swap;
        }
    }

    // Converts `count` stored pixels in place. Branch-free per pixel so that rows vectorise:
    // the first conversion row whose compare colour matches gives the replacement.
    void apply(std::uint32_t* pixels, std::int64_t count) const noexcept
    {
        if (!m_on)
            return;
        if (m_to_black) {
            for (std::int64_t k = 0; k < count; ++k)
                pixels[k] |= 0x00FFFFFFu;
            return;
        }
        for (std::int64_t k = 0; k < count; ++k) {
            const std::uint32_t pixel = pixels[k];
            const std::uint32_t rgb = pixel & 0x00FFFFFFu;
            const std::uint32_t top = pixel & 0xFF000000u;
            const std::uint32_t result = rgb == m_compare[0] ? top | m_swap[0]
                : rgb == m_compare[1]                        ? top | m_swap[1]
                : rgb == m_compare[2]                        ? top | m_swap[2]
                                                             : pixel;
            pixels[k] = result;
        }
    }

private:
    bool m_on;
    bool m_to_black;
    std::uint32_t m_compare[3] = {0xFFFFFFFFu, 0xFFFFFFFFu, 0xFFFFFFFFu};
    std::uint32_t m_swap[3] = {};
};

// A host RGB32 pixel (blue, green, red, top byte in memory) as the 32-bit raster stores it:
// red in the low byte, pure black and pure white exchanged, the top byte kept. Branch-free so
// that rows vectorise.
inline std::uint32_t stored_from_host(const std::uint8_t* source) noexcept
{
    std::uint32_t p;
    std::memcpy(&p, source, 4);
    const std::uint32_t swapped = (p & 0xFF00FF00u) | ((p >> 16) & 0xFFu) | ((p & 0xFFu) << 16);
    const std::uint32_t rgb = swapped & 0x00FFFFFFu;
    return swapped ^ ((rgb == 0 || rgb == 0x00FFFFFFu) ? 0x00FFFFFFu : 0u);
}

}  // namespace

void raster_plotter_draw_index8_image(KT_Renderer_Data* device, const KT_Rendition* rendition,
                                      const KT_DCI_Point* start, const KT_DCI_Point* end, std::int32_t stride,
                                      const std::uint8_t* rows)
{
    RASTER_Driver& driver = *as_driver(device);
    if (!begin_action(driver))
        return;
    Row_Image_Target target;
    if (!target_row_image(driver, start, end, rows, std::nullopt, target))
        return;
    const Column_Span& span = target.span;

    std::unique_ptr<std::uint8_t[]> work;
    std::array<std::uint8_t, 256> map{};
    if (driver.m_change_color) {
        work.reset(new (std::nothrow) std::uint8_t[static_cast<std::size_t>(span.count)]);
        if (!work)
            throw_work_row_error(k_index8_label);
        map = index_substitution(driver);
    }
    put_visible_rows(k_index8_label, target, [&](std::int64_t i, std::int64_t row) {
        const std::uint8_t* values = source_row(rows, i, stride) + span.skipped;
        if (work) {
            for (std::int64_t k = 0; k < span.count; ++k)
                work[static_cast<std::size_t>(k)] = map[values[k]];
            values = work.get();
        }
        driver.m_raster.put_row8(static_cast<std::int32_t>(span.column), static_cast<std::int32_t>(row),
                                 static_cast<std::int32_t>(span.count), values);
    });
}

void raster_plotter_draw_rgb32_image(KT_Renderer_Data* device, const KT_Rendition* rendition, const KT_DCI_Point* start,
                                     const KT_DCI_Point* end, std::int32_t stride, const std::uint8_t* rows)
{
    RASTER_Driver& driver = *as_driver(device);
    if (!begin_action(driver))
        return;
    // A positive stride decides the pixels per row, whatever the end point says.
    const std::optional<std::int64_t> stride_pixels =
        stride > 0 ? std::optional<std::int64_t>(stride / 4) : std::nullopt;
    Row_Image_Target target;
    if (!target_row_image(driver, start, end, rows, stride_pixels, target))
        return;
    const std::int64_t per_row = stride_pixels.value_or(target.place.width);
    const Column_Span& span = target.span;

    std::unique_ptr<std::uint32_t[]> work(new (std::nothrow) std::uint32_t[static_cast<std::size_t>(span.count)]);
    if (!work)
        throw_work_row_error(k_rgb32_label);
    const Rgb_Substitution substitution(driver);
    put_visible_rows(k_rgb32_label, target, [&](std::int64_t i, std::int64_t row) {
        const std::uint8_t* s = source_row(rows, i, per_row * 4) + span.skipped * 4;
        std::uint32_t* w = work.get();
        for (std::int64_t k = 0; k < span.count; ++k)
            w[k] = stored_from_host(s + k * 4);
        substitution.apply(w, span.count);
        target.context->putRow(static_cast<int>(row), static_cast<int>(span.column), static_cast<int>(span.count),
                               work.get());
    });
}

void raster_plotter_draw_dci_bitonal_image(KT_Renderer_Data* device, const KT_Rendition* rendition,
                                           const KT_DCI_Point* start, const KT_DCI_Point* end, std::int32_t stride,
                                           const std::uint8_t* rows, const KT_Bitonal_Format* format)
{
    RASTER_Driver& driver = *as_driver(device);
    if (!begin_action(driver) || !format)
        return;
    if (format->format != driver.get_current_renderer_options().bitonal_format().format) {
        KD_Standard_Draw_DCI_Bitonal_Image(device, rendition, start, end, stride, rows, format);
        return;
    }
    Row_Image_Target target;
    if (!target_row_image(driver, start, end, rows, std::nullopt, target) || target.place.rows <= 0)
        return;
    put_visible_rows(k_bitonal_label, target, [&](std::int64_t i, std::int64_t row) {
        put_bits(*target.context, static_cast<int>(row), target.span, source_row(rows, i, stride));
    });
}
