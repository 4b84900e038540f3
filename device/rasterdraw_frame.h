// What every drawing action shares: the action frame (register the device, check for a
// cancellation), the page raster's extent, the errors the actions throw, and the helpers that
// write rows of pixels. Internal to the drawing actions (device/rasterdraw*.cpp).
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <new>

#include "device/raster.h"
#include "kavel/rendition.h"
#include "plotcfg/exception.h"

namespace raster_draw {

// ---- errors ---------------------------------------------------------------------------------

// KT_Severe_Error 102 with "Invalid color system or palette depth": a colour system other
// than 0, 1 and 2.
[[noreturn]] void throw_color_system_error(const WCHAR* location);
// KT_Severe_Error 102 with "INTERNAL ERROR - Memory allocation": a work row cannot be had.
[[noreturn]] void throw_work_row_error(const WCHAR* location);
// KT_Error 100: a tile of the page raster or the clip point array cannot be had.
[[noreturn]] void throw_memory_error(const WCHAR* location);

// Runs a drawing step; memory that the imaging library (a new tile of the page raster) or the
// standard library cannot have becomes the host's memory error of that action. The host's own
// exceptions pass unchanged.
template <class Step>
void with_memory_errors(const WCHAR* location, Step&& step)
{
    try {
        step();
    } catch (const KT_Exception&) {
        throw;
    } catch (const std::bad_alloc&) {
        throw_memory_error(location);
    }
}

// ---- the frame ------------------------------------------------------------------------------

inline RASTER_Driver* as_driver(KT_Renderer_Data* device) noexcept
{
    return static_cast<RASTER_Driver*>(device);
}

void register_current(RASTER_Driver& driver);

// Registers the device and checks for a cancellation; false when the action must not draw
// (the page raster has then been freed: a cancelled page is never printed).
bool begin_action(RASTER_Driver& driver);

// The page raster's extent: the writes stay inside both the page (m_max_x, m_max_y) and the
// image that really exists.
struct Raster_Extent {
    std::int64_t width = 0;
    std::int64_t height = 0;

    bool contains(std::int64_t column, std::int64_t row) const noexcept
    {
        return column >= 0 && column < width && row >= 0 && row < height;
    }
};

Raster_Extent raster_extent(const RASTER_Driver& driver) noexcept;

constexpr std::uint32_t rgb_of(std::uint32_t color) noexcept
{
    return color & 0x00FFFFFFu;
}

// A default rendition for a host that passes none: black, index 0, no clip.
const KT_Rendition& rendition_or_default(const KT_Rendition* rendition);

// ---- rows of pixels -------------------------------------------------------------------------

// The columns of a run of `count` pixels from `first` that lie on the raster: the first such
// column, how many there are and how many source pixels are skipped on the left.
struct Column_Span {
    std::int64_t column = 0;
    std::int64_t count = 0;
    std::int64_t skipped = 0;
};

Column_Span visible_columns(std::int64_t first, std::int64_t count, const Raster_Extent& extent) noexcept;

// The address of source row i of rows `stride` bytes apart.
inline const std::uint8_t* source_row(const std::uint8_t* rows, std::int64_t i, std::int64_t stride) noexcept
{
    return rows + static_cast<std::ptrdiff_t>(i * stride);
}

// Writes runs of 32-bit pixels of one row, leaving the pixels `skip` answers true for alone.
template <class Skip>
void put_runs32(Ivra::ImageContext& context, int row, std::int64_t column, const std::uint32_t* pixels,
                std::int64_t count, Skip&& skip)
{
    std::int64_t i = 0;
    while (i < count) {
        while (i < count && skip(pixels[i]))
            ++i;
        const std::int64_t run = i;
        while (i < count && !skip(pixels[i]))
            ++i;
        if (i > run)
            context.putRow(row, static_cast<int>(column + run), static_cast<int>(i - run), pixels + run);
    }
}

// Writes the visible part of a row of packed bits (most significant bit leftmost): whole
// bytes left of the raster are stepped over, the imaging library drops the pixels of the
// first byte that still lie left of column 0.
void put_bits(Ivra::ImageContext& context, int row, const Column_Span& span, const std::uint8_t* source);

}  // namespace raster_draw
