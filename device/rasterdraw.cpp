// The drawing actions' common frame, errors and row helpers.
#include "device/rasterdraw_frame.h"

#include <bit>

#include "device/device_errors.h"
#include "plotdef/mfcdll1.h"

// Pixels are composed as 32-bit words whose low byte is the first byte in memory.
static_assert(std::endian::native == std::endian::little, "raster words are laid out for a little-endian machine");

namespace raster_draw {

namespace {

constexpr UINT k_memory_text_id = 100;
constexpr UINT k_color_system_text_id = 116;
constexpr int k_message_memory = 100;

}  // namespace

// Raised by actions that meet a colour system they do not handle.
void throw_color_system_error(const WCHAR* location)
{
    ThrowDeviceFailure(location, k_color_system_text_id, k_rasterdraw_revision);
}

void throw_work_row_error(const WCHAR* location)
{
    ThrowDeviceFailure(location, k_memory_text_id, k_rasterdraw_revision);
}

// Unlike the two ThrowDeviceFailure paths, this raises a KT_Error with message 100 and the detail
// text of text id 100.
void throw_memory_error(const WCHAR* location)
{
    const std::u16string detail = DetailText(k_memory_text_id);
    throw KT_Error(GetResourceDll(), k_message_memory, location, detail.c_str(), k_rasterdraw_revision);
}

void register_current(RASTER_Driver& driver)
{
    driver.set_current_driver(&driver);
}

// Registration happens whether or not the user cancelled. On a cancel, the page raster is released
// so the page is not printed, and false tells the action to draw nothing.
bool begin_action(RASTER_Driver& driver)
{
    register_current(driver);
    if (!driver.abort_requested())
        return true;
    driver.m_raster.release();
    return false;
}

// Returns the drawable width and height: the smaller of m_max_x + 1 and the image width, and
// likewise for rows. For example, m_max_x 999 on a 1024-wide image gives width 1000. The sums are
// taken in 64 bits so that INT32_MAX cannot overflow. Without a context or image, the default
// extent is returned.
Raster_Extent raster_extent(const RASTER_Driver& driver) noexcept
{
    const Raster_Buffer& raster = driver.m_raster;
    if (!raster.m_context || !raster.m_image)
        return {};
    return {std::min<std::int64_t>(std::int64_t{driver.m_max_x} + 1, raster.m_image->width()),
            std::min<std::int64_t>(std::int64_t{driver.m_max_y} + 1, raster.m_image->height())};
}

// A null rendition falls back to a single default rendition, built on first use and shared by all
// later calls.
const KT_Rendition& rendition_or_default(const KT_Rendition* rendition)
{
    static const KT_Rendition fallback;
    return rendition ? *rendition : fallback;
}

// Clips `count` columns from `first` to [0, width). For example, first −3, count 10 and width 5
// give column 0, count 5 and skipped 3. A span wholly outside the extent gives the empty span. The
// sums are in 64 bits, so first + count cannot overflow.
Column_Span visible_columns(std::int64_t first, std::int64_t count, const Raster_Extent& extent) noexcept
{
    const std::int64_t begin = std::max<std::int64_t>(first, 0);
    const std::int64_t end = std::min(first + count, extent.width);
    if (end <= begin)
        return {};
    return {begin, end - begin, begin - first};
}

void put_bits(Ivra::ImageContext& context, int row, const Column_Span& span, const std::uint8_t* source)
{
    // The source is addressed in whole bytes. Skipped pixels are split into whole bytes, which
    // advance the pointer, and leftover bits, which widen the row and move its start left by as
    // many columns.
    const std::int64_t whole_bytes = span.skipped / 8;
    const std::int64_t rest = span.skipped % 8;
    context.putRow(row, static_cast<int>(span.column - rest), static_cast<int>(rest + span.count),
                   source + whole_bytes);
}

}  // namespace raster_draw
