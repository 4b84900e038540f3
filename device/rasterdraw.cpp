// The drawing actions: dots, triangle strips, clears, row images and banded shared images,
// written into the device's page raster with its pixel store convention.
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
#include "kavel/contour_set.h"
#include "kavel/counted.h"
#include "kavel/object.h"
#include "kavel/rendition.h"
#include "kavel/shared_image.h"
#include "kavel/standard_draw.h"
#include "plotcfg/exception.h"
#include "plotdef/mfcdll1.h"
#include "win32/resource.h"

// Pixels are composed as 32-bit words whose low byte is the first byte in memory.
static_assert(std::endian::native == std::endian::little, "raster words are laid out for a little-endian machine");

namespace {

constexpr WCHAR k_revision[] = u"$Workfile: rasterdraw $ $Revision: 33 $";
constexpr WCHAR k_dot_label[] = u"raster_plotter_draw_dci_dot";
constexpr WCHAR k_block_dot_label[] = u"raster_plotter_draw_over400dpi_dci_dot";
constexpr WCHAR k_polytriangle_label[] = u"raster_plotter_draw_dci_polytriangle";
constexpr WCHAR k_rgb32_label[] = u"raster_plotter_draw_rgb32_image";
constexpr WCHAR k_index8_label[] = u"raster_plotter_draw_index8_image";
constexpr WCHAR k_bitonal_label[] = u"raster_plotter_draw_dci_bitonal_image";
constexpr WCHAR k_ism_label[] = u"raster_plotter_draw_dci_ism_image";
constexpr WCHAR k_clear_label[] = u"raster_plotter_clear_drawing_buffer";

constexpr UINT k_memory_text_id = 100;
constexpr UINT k_color_system_text_id = 116;
constexpr int k_message_memory = 100;
constexpr int k_message_device_failure = 102;

// Bytes of rows the banded image asks for at once.
constexpr std::int32_t k_band_bytes = 0x80000;
// The transparent colour of RGB bands, as stored (red 0x2A in the low byte).
constexpr std::uint32_t k_transparent_rgb = 0x574E2Au;
// The transparent index of index bands.
constexpr std::uint8_t k_transparent_index = 254;

// ---- errors ---------------------------------------------------------------------------------

// A text of the language resource module's string table; empty when it cannot be loaded.
struct Detail_Text {
    WCHAR text[4096] = {};
    explicit Detail_Text(UINT id)
    {
        if (LoadStringW(GetResourceDll(), id, text, 4096) <= 0)
            text[0] = 0;
    }
};

[[noreturn]] void throw_color_system_error(const WCHAR* location)
{
    const Detail_Text detail(k_color_system_text_id);
    throw KT_Severe_Error(GetResourceDll(), k_message_device_failure, location, detail.text, k_revision);
}

[[noreturn]] void throw_work_row_error(const WCHAR* location)
{
    const Detail_Text detail(k_memory_text_id);
    throw KT_Severe_Error(GetResourceDll(), k_message_device_failure, location, detail.text, k_revision);
}

[[noreturn]] void throw_memory_error(const WCHAR* location)
{
    const Detail_Text detail(k_memory_text_id);
    throw KT_Error(GetResourceDll(), k_message_memory, location, detail.text, k_revision);
}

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

RASTER_Driver* as_driver(KT_Renderer_Data* device) noexcept
{
    return static_cast<RASTER_Driver*>(device);
}

void register_current(RASTER_Driver& driver)
{
    driver.set_current_driver(&driver);
}

// The cancellation check of the frame: true when the user has cancelled, after the page
// raster has been freed (a cancelled page is never printed).
bool cancelled(RASTER_Driver& driver)
{
    if (!driver.abort_requested())
        return false;
    driver.m_raster.release();
    return true;
}

// Registers the device and checks for a cancellation; false when the action must not draw.
bool begin_action(RASTER_Driver& driver)
{
    register_current(driver);
    return !cancelled(driver);
}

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

Raster_Extent raster_extent(const RASTER_Driver& driver) noexcept
{
    const Raster_Buffer& raster = driver.m_raster;
    if (!raster.m_context || !raster.m_image)
        return {};
    return {std::min<std::int64_t>(std::int64_t{driver.m_max_x} + 1, raster.m_image->width()),
            std::min<std::int64_t>(std::int64_t{driver.m_max_y} + 1, raster.m_image->height())};
}

// ---- dot values -----------------------------------------------------------------------------

constexpr std::uint32_t rgb_of(std::uint32_t color) noexcept
{
    return color & 0x00FFFFFFu;
}

// A host colour word (red in bits 16..23) as the 32-bit raster stores it: pure black and pure
// white exchanged, then red and blue exchanged so that red is the low byte; the top byte stays.
constexpr std::uint32_t stored_rgb32(std::uint32_t color) noexcept
{
    const std::uint32_t c = SwapBlackWhite32(color);
    return (c & 0xFF00FF00u) | ((c >> 16) & 0xFFu) | ((c & 0xFFu) << 16);
}

struct Dot_Value {
    std::int32_t color_system;
    std::uint32_t value;
};

Dot_Value dot_value(const RASTER_Driver& driver, const KT_Rendition& rendition, const std::uint32_t* color,
                    const WCHAR* location)
{
    const std::uint32_t c = color ? *color : rendition.get_color();
    switch (driver.m_color_system) {
    case kColorSystemIndex8:
        return {kColorSystemIndex8, color ? (*color & 0xFFu) : rendition.get_color_index()};
    case kColorSystemRgb32:
        return {kColorSystemRgb32, stored_rgb32(c)};
    case kColorSystemBitonal: {
        const bool white_back = rgb_of(driver.m_back_color) != 0;
        const bool black_dot = rgb_of(c) == 0;
        return {kColorSystemBitonal, (white_back ? black_dot : !black_dot) ? 1u : 0u};
    }
    default:
        throw_color_system_error(location);
    }
}

void put_dot(Ivra::ImageContext& context, const Dot_Value& dot, int column, int row)
{
    switch (dot.color_system) {
    case kColorSystemIndex8:
        context.put8(column, row, static_cast<unsigned char>(dot.value));
        break;
    case kColorSystemRgb32:
        context.put32(column, row, dot.value);
        break;
    default:
        context.put1(column, row, static_cast<int>(dot.value));
        break;
    }
}

// A default rendition for a host that passes none: black, index 0, no clip.
const KT_Rendition& rendition_or_default(const KT_Rendition* rendition)
{
    static const KT_Rendition fallback;
    return rendition ? *rendition : fallback;
}

bool clip_contains(const KT_Contour_Set_Data& clip, std::int64_t x, std::int64_t y, std::int32_t z) noexcept
{
    return clip.point_inside(KT_Point{static_cast<float>(x), static_cast<float>(y), static_cast<float>(z)});
}

// ---- row images -----------------------------------------------------------------------------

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

// The columns of a run of `count` pixels from `first` that lie on the raster: the first such
// column, how many there are and how many source pixels are skipped on the left.
struct Column_Span {
    std::int64_t column = 0;
    std::int64_t count = 0;
    std::int64_t skipped = 0;
};

Column_Span visible_columns(std::int64_t first, std::int64_t count, const Raster_Extent& extent) noexcept
{
    const std::int64_t begin = std::max<std::int64_t>(first, 0);
    const std::int64_t end = std::min(first + count, extent.width);
    if (end <= begin)
        return {};
    return {begin, end - begin, begin - first};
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

// The address of source row i of rows `stride` bytes apart.
const std::uint8_t* source_row(const std::uint8_t* rows, std::int64_t i, std::int64_t stride) noexcept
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
void put_bits(Ivra::ImageContext& context, int row, const Column_Span& span, const std::uint8_t* source)
{
    const std::int64_t whole_bytes = span.skipped / 8;
    const std::int64_t rest = span.skipped % 8;
    context.putRow(row, static_cast<int>(span.column - rest), static_cast<int>(rest + span.count),
                   source + whole_bytes);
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
            const std::uint32_t result = rgb == m_compare[0]   ? top | m_swap[0]
                                         : rgb == m_compare[1] ? top | m_swap[1]
                                         : rgb == m_compare[2] ? top | m_swap[2]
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

// ---- the banded image -----------------------------------------------------------------------

void advance_sequence(RASTER_Driver& driver) noexcept
{
    std::uint32_t next = static_cast<std::uint32_t>(driver.m_sequence_number) + 1;
    if (next == 0)
        next = 1;
    driver.m_sequence_number = static_cast<std::int32_t>(next);
}

// The clip point array handed to the source: on the host heap, freed once by its holder.
struct Host_Block_Free {
    void operator()(std::int32_t* block) const noexcept { KT_Host_Allocator::free(block); }
};
using Clip_Points = std::unique_ptr<std::int32_t[], Host_Block_Free>;

Clip_Points make_clip_points(const KT_Contour_Set_Data& clip)
{
    const std::vector<KT_Point>& points = clip.get_points();
    std::size_t bytes = 0;
    if (!ClipPointArrayBytes(points.size(), bytes))
        throw_memory_error(k_ism_label);
    Clip_Points array(static_cast<std::int32_t*>(KT_Host_Allocator::allocate(std::max<std::size_t>(bytes, 1))));
    if (!array)
        throw_memory_error(k_ism_label);
    for (std::size_t i = 0; i < points.size(); ++i) {
        std::int32_t x = 0;
        std::int32_t y = 0;
        RoundHalfUp(points[i].x, x);
        RoundHalfUp(points[i].y, y);
        array[2 * i] = x;
        array[2 * i + 1] = y;
    }
    return array;
}

// The kinds of pixels a band brings (pixel_bits).
enum class Band_Kind { bits, codes, index, rgb };

struct Band_Plan {
    Band_Kind kind = Band_Kind::rgb;
    std::int64_t row_bytes = 0;
    bool band_image = false;      // make (and check) a band image before fetching
    bool transparent = false;     // leave transparent pixels alone
};

std::int64_t round_up4(std::int64_t value) noexcept
{
    return (value + 3) / 4 * 4;
}

// Step 4 of the banded image: the request's layout and colours by colour system.
Band_Plan plan_request(RASTER_Driver& driver, const KT_Rendition& rendition, const ImageSourceRecord& source,
                       bool clipped, std::int64_t width, ImageFetchRequest& request,
                       std::array<std::uint8_t, 256 * 3>& colour_table)
{
    const std::uint32_t back = driver.m_back_color;
    const bool black_back = rgb_of(back) == 0;
    // The RGB forms first; the other forms put a 16-bit code over the first two bytes.
    request.background[0] = static_cast<std::uint8_t>(back & 0xFF);
    request.background[1] = static_cast<std::uint8_t>((back >> 8) & 0xFF);
    request.background[2] = static_cast<std::uint8_t>((back >> 16) & 0xFF);
    request.transparent[0] = static_cast<std::uint8_t>(k_transparent_rgb & 0xFF);
    request.transparent[1] = static_cast<std::uint8_t>((k_transparent_rgb >> 8) & 0xFF);
    request.transparent[2] = static_cast<std::uint8_t>((k_transparent_rgb >> 16) & 0xFF);
    request.foreground[0] = source.foreground_red;
    request.foreground[1] = source.foreground_green;
    request.foreground[2] = source.foreground_blue;
    request.colour_table = colour_table.data();

    Band_Plan plan;
    switch (driver.m_color_system) {
    case kColorSystemIndex8:
        for (int i = 0; i < 256; ++i) {
            const std::uint32_t c = driver.m_palette.get_entry(i);
            colour_table[std::size_t(i) * 3 + 0] = static_cast<std::uint8_t>((c >> 16) & 0xFF);
            colour_table[std::size_t(i) * 3 + 1] = static_cast<std::uint8_t>((c >> 8) & 0xFF);
            colour_table[std::size_t(i) * 3 + 2] = static_cast<std::uint8_t>(c & 0xFF);
        }
        request.layout = ImageFetchRequest::layout_index;
        request.pixel_bits = ImageFetchRequest::pixel_bits_index;
        ImageFetchRequest::set_code(request.background, 0);
        ImageFetchRequest::set_code(request.transparent, k_transparent_index);
        ImageFetchRequest::set_code(request.foreground, rendition.get_color_index());
        advance_sequence(driver);
        request.sequence = driver.m_sequence_number;
        plan = {Band_Kind::index, round_up4(width), true, source.transparency == 1 || clipped};
        break;
    case kColorSystemRgb32:
        request.layout = ImageFetchRequest::layout_rgb;
        request.pixel_bits = ImageFetchRequest::pixel_bits_rgb;
        plan.kind = Band_Kind::rgb;
        plan.row_bytes = width * 4;
        plan.transparent = source.transparency == 1 || clipped;
        plan.band_image = !plan.transparent;
        break;
    case kColorSystemBitonal:
        ImageFetchRequest::set_code(request.transparent, 0);
        if (!black_back && source.transparency == 0 && clipped) {
            static constexpr std::uint8_t bits_table[2 * 3] = {255, 255, 255, 0, 0, 0};
            std::copy(std::begin(bits_table), std::end(bits_table), colour_table.begin());
            request.layout = ImageFetchRequest::layout_bits;
            request.pixel_bits = ImageFetchRequest::pixel_bits_bitonal;
            ImageFetchRequest::set_code(request.background, 0);
            ImageFetchRequest::set_code(request.foreground, 1);
            plan = {Band_Kind::bits, 4 * ((width + 31) / 32), true, false};
        } else {
            static constexpr std::uint8_t codes_table[4 * 3] = {255, 255, 255, 0, 0, 0, 255, 255, 255, 255, 255, 255};
            std::copy(std::begin(codes_table), std::end(codes_table), colour_table.begin());
            request.layout = ImageFetchRequest::layout_index;
            request.pixel_bits = ImageFetchRequest::pixel_bits_codes;
            ImageFetchRequest::set_code(request.background, black_back ? 1 : 2);
            ImageFetchRequest::set_code(request.foreground, black_back ? 2 : 1);
            advance_sequence(driver);
            request.sequence = driver.m_sequence_number;
            plan = {Band_Kind::codes, round_up4(width), false, false};
        }
        break;
    default:
        throw_color_system_error(k_ism_label);
    }
    return plan;
}

// Makes the band image of `rows` rows; false when it cannot be drawn into.
bool make_band_image(Raster_Buffer& band, const RASTER_Driver& driver, Band_Kind kind, std::int32_t width,
                     std::int32_t rows)
{
    if (kind == Band_Kind::index) {
        Ivra::RgbColor palette[256];
        for (int i = 0; i < 256; ++i) {
            const std::uint32_t c = driver.m_palette.get_entry(i);
            palette[i] = Ivra::RgbColor{static_cast<std::uint8_t>((c >> 16) & 0xFF),
                                        static_cast<std::uint8_t>((c >> 8) & 0xFF),
                                        static_cast<std::uint8_t>(c & 0xFF), 255};
        }
        band.create_indexed_image(width, rows, palette);
    } else {
        band.create_image(width, rows, kind == Band_Kind::bits ? Raster_Buffer::pixel_kind_1bit
                                                               : Raster_Buffer::pixel_kind_32bit, 3);
    }
    if (band.is_drawable())
        return true;
    band.release();
    return false;
}

// Writes the fetched rows of a banded image into the page raster.
class Band_Writer {
public:
    Band_Writer(const Band_Plan& plan, std::int64_t width) noexcept : m_plan(plan), m_width(width) {}

    // Writes one fetched row into raster row `row` from column `left`, clipped to `extent`.
    void write(Ivra::ImageContext& context, const Raster_Extent& extent, std::int64_t row, std::int64_t left,
               const std::uint8_t* source)
    {
        m_context = &context;
        m_extent = extent;
        if (row < 0 || row >= m_extent.height)
            return;
        const Column_Span span = visible_columns(left, m_width, m_extent);
        if (span.count <= 0)
            return;
        const int r = static_cast<int>(row);
        switch (m_plan.kind) {
        case Band_Kind::bits:
            put_bits(context, r, span, source);
            break;
        case Band_Kind::codes:
            write_codes(r, span, source);
            break;
        case Band_Kind::index:
            write_indices(r, span, source);
            break;
        case Band_Kind::rgb:
            write_colours(r, span, source);
            break;
        }
    }

private:
    void write_codes(int row, const Column_Span& span, const std::uint8_t* source)
    {
        for (std::int64_t k = 0; k < span.count; ++k) {
            const std::uint8_t code = source[span.skipped + k];
            const int column = static_cast<int>(span.column + k);
            if (code == 1)
                m_context->put1(column, row, 1);
            else if (code == 2 || code == 3)
                m_context->put1(column, row, 0);
        }
    }

    void write_indices(int row, const Column_Span& span, const std::uint8_t* source)
    {
        const std::uint8_t* values = source + span.skipped;
        if (!m_plan.transparent) {
            m_context->putRow(row, static_cast<int>(span.column), static_cast<int>(span.count), values);
            return;
        }
        std::int64_t i = 0;
        while (i < span.count) {
            while (i < span.count && values[i] == k_transparent_index)
                ++i;
            const std::int64_t run = i;
            while (i < span.count && values[i] != k_transparent_index)
                ++i;
            if (i > run)
                m_context->putRow(row, static_cast<int>(span.column + run), static_cast<int>(i - run), values + run);
        }
    }

    void write_colours(int row, const Column_Span& span, const std::uint8_t* source)
    {
        // The band's bytes are red, green, blue, top byte: only black and white are exchanged.
        m_line.resize(static_cast<std::size_t>(span.count) + 1);
        std::memcpy(m_line.data(), source + span.skipped * 4, static_cast<std::size_t>(span.count) * 4);
        for (std::int64_t k = 0; k < span.count; ++k)
            m_line[static_cast<std::size_t>(k)] = SwapBlackWhite32(m_line[static_cast<std::size_t>(k)]);
        if (!m_plan.transparent) {
            m_context->putRow(row, static_cast<int>(span.column), static_cast<int>(span.count), m_line.data());
            return;
        }
        put_runs32(*m_context, row, span.column, m_line.data(), span.count, [](std::uint32_t pixel) {
            return (pixel >> 24) == 0 || rgb_of(pixel) == k_transparent_rgb;
        });
    }

    Ivra::ImageContext* m_context = nullptr;
    Raster_Extent m_extent;
    Band_Plan m_plan;
    std::int64_t m_width;
    std::vector<std::uint32_t> m_line;  // the RGB line buffer, reused for every row
};

// Fetches and releases the bands of one image; at most one band is out at a time.
class Band_Source {
public:
    explicit Band_Source(ImageSourceRecord& source) noexcept : m_source(source) {}
    Band_Source(const Band_Source&) = delete;
    Band_Source& operator=(const Band_Source&) = delete;
    ~Band_Source() { release(); }

    ImageBandRecord* fetch(const ImageFetchRequest& request)
    {
        m_source.band_out = 1;
        m_band = m_source.fetch_band ? m_source.fetch_band(&request, m_source.source_user, &m_source.source_cookie)
                                     : nullptr;
        return m_band;
    }

    // Gives the band back (when one is out) and clears band_out.
    void release() noexcept
    {
        ImageBandRecord* band = m_band;
        m_band = nullptr;
        if (!band)
            return;
        m_source.band_out = 0;
        if (m_source.release_band)
            m_source.release_band(band, m_source.source_user, m_source.source_cookie);
    }

private:
    ImageSourceRecord& m_source;
    ImageBandRecord* m_band = nullptr;
};

void draw_banded_image(RASTER_Driver& driver, const KT_Rendition& rendition, const KT_DCI_Point& point,
                       ImageSourceRecord& source)
{
    const std::int64_t width = std::int64_t{source.source_right} - source.source_left + 1;
    const std::int64_t height = std::int64_t{source.source_last_row} - source.source_first_row + 1;
    if (width <= 0 || height <= 0 || width > INT32_MAX || height > INT32_MAX)
        return;

    ImageFetchRequest request{};
    request.area_left = request.area2_left = source.source_left;
    request.area_right = request.area2_right = source.source_right;
    request.request_word = source.source_word;
    request.request_code = source.source_code;
    request.factor = 1.0;
    std::copy(std::begin(source.source_doubles), std::end(source.source_doubles), std::begin(request.request_doubles));
    advance_sequence(driver);
    request.sequence = driver.m_sequence_number;

    KT_Counted_Ref<KT_Contour_Set_Data> clip(rendition.get_clip_contour_set());
    std::array<std::uint8_t, 256 * 3> colour_table{};
    const Band_Plan plan = plan_request(driver, rendition, source, static_cast<bool>(clip), width, request, colour_table);

    const std::int32_t band_height =
        kt_band_height(static_cast<std::int32_t>(std::min<std::int64_t>(plan.row_bytes, INT32_MAX)),
                       static_cast<std::int32_t>(height), k_band_bytes);
    const std::int64_t band_count = (height + band_height - 1) / band_height;

    // Owned here; valid until after the last band has been released.
    Clip_Points clip_points;
    if (clip) {
        clip_points = make_clip_points(*clip.get());
        request.clip_points = clip_points.get();
        request.clip_word_a = clip->get_word_a();
        request.clip_word_b = clip->get_word_b();
    }

    Raster_Buffer band_image;
    std::int32_t band_image_rows = 0;
    Band_Source bands(source);
    Band_Writer writer(plan, width);
    std::int64_t rows_left = height;
    std::uint16_t fetch_number = 1;
    while (rows_left > 0) {
        request.band_number = fetch_number;
        request.reserved_180 = request.reserved_184 = request.reserved_188 = 0;
        request.band_count = static_cast<std::uint16_t>(band_count);
        const std::int64_t rows = std::min<std::int64_t>(band_height, rows_left);
        request.area_first_row = request.area2_first_row = static_cast<std::int32_t>(source.source_first_row + rows_left - rows);
        request.area_last_row = request.area2_last_row = static_cast<std::int32_t>(source.source_first_row + rows_left - 1);

        if (plan.band_image && band_image_rows != rows) {
            if (!make_band_image(band_image, driver, plan.kind, static_cast<std::int32_t>(width),
                                 static_cast<std::int32_t>(rows)))
                return;
            band_image_rows = static_cast<std::int32_t>(rows);
        }
        if (driver.abort_requested())
            return;

        ImageBandRecord* band = bands.fetch(request);
        ++fetch_number;
        if (!band || band->band_error_a != 0 || band->band_error_b != 0)
            return;  // the band (if any) is released by `bands`

        // The page raster may be gone (released after a cancellation): the band is still
        // given back, nothing is written.
        Ivra::ImageContext* context = driver.m_raster.m_context;
        if (context && band->band_rows) {
            const Raster_Extent extent = raster_extent(driver);
            for (std::int64_t i = 0; i < rows; ++i) {
                const std::int64_t row = std::int64_t{driver.m_max_y} + 1 + i - rows_left - point.y;
                writer.write(*context, extent, row, point.x, source_row(band->band_rows, i, band->band_stride));
            }
        }
        bands.release();
        rows_left -= rows;
    }
}

}  // namespace

bool ClipPointArrayBytes(std::size_t point_count, std::size_t& bytes) noexcept
{
    constexpr std::size_t per_point = 2 * sizeof(std::int32_t);
    if (point_count > static_cast<std::size_t>(INT32_MAX) / per_point)
        return false;
    bytes = point_count * per_point;
    return true;
}

// ---- the actions ----------------------------------------------------------------------------

void raster_plotter_draw_dci_dot(KT_Renderer_Data* device, const KT_Rendition* rendition, const KT_DCI_Point* point,
                                 const std::uint32_t* color)
{
    RASTER_Driver& driver = *as_driver(device);
    if (!begin_action(driver) || !point)
        return;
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
    if (r.get_clip_contour_set() || r.get_fill_mode() == KT_Rendition::fill_pattern) {
        with_memory_errors(k_polytriangle_label, [&] { KD_Standard_Draw_DCI_Polytriangle(device, rendition, count, points); });
        return;
    }
    if (!points || count < 3)
        return;

    const float w = r.get_line_weight() > 0.0f ? r.get_line_weight() : 1.0f;
    const float scaled = static_cast<float>(driver.m_dpi) * 0.1f * w;
    std::int32_t weight = 1;
    if (scaled >= static_cast<float>(INT32_MAX))
        weight = INT32_MAX;
    else if (scaled >= 1.0f)
        weight = static_cast<std::int32_t>(scaled);

    with_memory_errors(k_polytriangle_label, [&] {
        for (std::int32_t k = 0; k + 2 < count; ++k) {
            const KT_DCI_Point* t = points + k;
            const std::int64_t dx = std::int64_t{std::max({t[0].x, t[1].x, t[2].x})} - std::min({t[0].x, t[1].x, t[2].x});
            const std::int64_t dy = std::int64_t{std::max({t[0].y, t[1].y, t[2].y})} - std::min({t[0].y, t[1].y, t[2].y});
            KD_Fill_2DI_Polygon(device, rendition, 3, t, 1, weight, dx > dy, false);
        }
    });
}

void raster_plotter_clear_drawing_buffer(KT_Renderer_Data* device)
{
    RASTER_Driver& driver = *as_driver(device);
    register_current(driver);
    switch (driver.m_color_system) {
    case kColorSystemIndex8:
    case kColorSystemRgb32:
    case kColorSystemBitonal:
        if (driver.m_raster.m_image)
            driver.m_raster.m_image->clear();
        return;
    default:
        throw_color_system_error(k_clear_label);
    }
}

void raster_plotter_draw_dci_image(KT_Renderer_Data* device, const KT_Rendition* rendition, const KT_DCI_Point* point,
                                   const KT_Shared_Image* image)
{
    RASTER_Driver& driver = *as_driver(device);
    register_current(driver);
    if (!point || !image)
        return;
    if (image->get_format() != KT_Shared_Image::format_banded) {
        KD_Standard_Draw_DCI_Image(device, rendition, point, image);
        return;
    }
    // The point is the image's top-left corner; the banded routine takes its bottom row.
    const std::int64_t bottom = std::int64_t{point->y} - image->get_height() + 1;
    if (bottom < INT32_MIN || !image->get_source())
        return;
    const KT_DCI_Point corner{point->x, static_cast<std::int32_t>(bottom), point->z};
    raster_plotter_draw_dci_ism_image(device, rendition, &corner, image->get_source());
}

void raster_plotter_draw_dc_image(KT_Renderer_Data* device, const KT_Rendition* rendition, const KT_Point* point,
                                  const KT_Shared_Image* image)
{
    if (!point) {
        register_current(*as_driver(device));
        return;
    }
    // Truncation toward zero, saturated: a point that far off the page draws nothing anyway.
    const auto to_int = [](float v) -> std::int32_t {
        if (std::isnan(v))
            return 0;
        if (v >= 2147483520.0f)
            return INT32_MAX;
        if (v <= -2147483648.0f)
            return INT32_MIN;
        return static_cast<std::int32_t>(v);
    };
    const KT_DCI_Point integer_point{to_int(point->x), to_int(point->y), to_int(point->z)};
    raster_plotter_draw_dci_image(device, rendition, &integer_point, image);
}

void raster_plotter_draw_dci_ism_image(KT_Renderer_Data* device, const KT_Rendition* rendition,
                                       const KT_DCI_Point* point, ImageSourceRecord* source)
{
    RASTER_Driver& driver = *as_driver(device);
    register_current(driver);
    if (!point || !source)
        return;
    with_memory_errors(k_ism_label,
                       [&] { draw_banded_image(driver, rendition_or_default(rendition), *point, *source); });
}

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

void raster_plotter_draw_rgb32_image(KT_Renderer_Data* device, const KT_Rendition* rendition,
                                     const KT_DCI_Point* start, const KT_DCI_Point* end, std::int32_t stride,
                                     const std::uint8_t* rows)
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
