// The shared-image actions: a banded image fetched from its source band by band, and the
// two actions that hand shared images to it or to the host's standard routine.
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

// Label passed with the memory and colour-system errors of the banded image.
constexpr WCHAR k_ism_label[] = u"raster_plotter_draw_dci_ism_image";

// Bytes of rows the banded image asks for at once.
constexpr std::int32_t k_band_bytes = 0x80000;
// The transparent colour of RGB bands, as stored (red 0x2A in the low byte).
constexpr std::uint32_t k_transparent_rgb = 0x574E2Au;
// The transparent index of index bands.
constexpr std::uint8_t k_transparent_index = 254;

// ---- the banded image -----------------------------------------------------------------------

void advance_sequence(RASTER_Driver& driver) noexcept
{
    // Computed unsigned so that INT32_MAX wraps to INT32_MIN without signed overflow. Only 0 is
    // skipped, so −1 is followed by 1.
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

// Copies the clip contour's float points into rounded int32 x,y pairs on the host heap. At least
// one byte is allocated, so an empty contour still gets an array. A size that is too large, or a
// failed allocation, throws the memory error.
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

// Tells the writer how to read a fetched row, and the loop how large a row is and whether to build
// a band image.
struct Band_Plan {
    Band_Kind kind = Band_Kind::rgb;
    std::int64_t row_bytes = 0;
    bool band_image = false;   // make (and check) a band image before fetching
    bool transparent = false;  // leave transparent pixels alone
};

std::int64_t round_up4(std::int64_t value) noexcept
{
    // Rounds up to a multiple of 4: 5 gives 8, and 8 stays 8.
    return (value + 3) / 4 * 4;
}

// Step 4 of the banded image: the request's layout and colours by colour system.
Band_Plan plan_request(RASTER_Driver& driver, const KT_Rendition& rendition, const ImageSourceRecord& source,
                       bool clipped, std::int64_t width, ImageFetchRequest& request,
                       std::array<std::uint8_t, 256 * 3>& colour_table)
{
    // Fills the request's colour fields, layout and pixel bits for the driver's colour system,
    // filling the colour table where a form uses one. The index and code forms also take a fresh
    // sequence number.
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
    // Index form: the colour table holds the palette as red, green, blue. The codes are background
    // 0, transparent 254 and foreground the rendition's colour index.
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
        // One byte per pixel padded to 4, so width 10 gives 12. Transparency applies when the
        // source asks for it or a clip is present.
        plan = {Band_Kind::index, round_up4(width), true, source.transparency == 1 || clipped};
        break;
    case kColorSystemRgb32:
        request.layout = ImageFetchRequest::layout_rgb;
        request.pixel_bits = ImageFetchRequest::pixel_bits_rgb;
        plan.kind = Band_Kind::rgb;
        plan.row_bytes = width * 4;
        plan.transparent = source.transparency == 1 || clipped;
        // Transparent RGB rows are written run by run, and no band image is made for them.
        plan.band_image = !plan.transparent;
        break;
    case kColorSystemBitonal:
        ImageFetchRequest::set_code(request.transparent, 0);
        // The 1-bit form is used only for a non-black background, an opaque source and a clip;
        // every other case gets one code byte per pixel.
        if (!black_back && source.transparency == 0 && clipped) {
            static constexpr std::uint8_t bits_table[2 * 3] = {255, 255, 255, 0, 0, 0};
            std::copy(std::begin(bits_table), std::end(bits_table), colour_table.begin());
            request.layout = ImageFetchRequest::layout_bits;
            request.pixel_bits = ImageFetchRequest::pixel_bits_bitonal;
            ImageFetchRequest::set_code(request.background, 0);
            ImageFetchRequest::set_code(request.foreground, 1);
            // Rows are padded to whole 32-bit words: width 33 gives 4 × 2 = 8 bytes.
            plan = {Band_Kind::bits, 4 * ((width + 31) / 32), true, false};
        } else {
            static constexpr std::uint8_t codes_table[4 * 3] = {255, 255, 255, 0, 0, 0, 255, 255, 255, 255, 255, 255};
            std::copy(std::begin(codes_table), std::end(codes_table), colour_table.begin());
            request.layout = ImageFetchRequest::layout_index;
            request.pixel_bits = ImageFetchRequest::pixel_bits_codes;
            // On a black background the background and foreground codes are exchanged.
            ImageFetchRequest::set_code(request.background, black_back ? 1 : 2);
            ImageFetchRequest::set_code(request.foreground, black_back ? 2 : 1);
            advance_sequence(driver);
            request.sequence = driver.m_sequence_number;
            plan = {Band_Kind::codes, round_up4(width), false, false};
        }
        break;
    default: throw_color_system_error(k_ism_label);
    }
    return plan;
}

// Makes the band image of `rows` rows; false when it cannot be drawn into.
bool make_band_image(Raster_Buffer& band, const RASTER_Driver& driver, Band_Kind kind, std::int32_t width,
                     std::int32_t rows)
{
    // Index bands get an indexed image with the driver's palette as opaque red, green and blue.
    // Bits and RGB bands get 1-bit or 32-bit images. An image that cannot be drawn into is
    // released, and false makes the caller stop drawing.
    if (kind == Band_Kind::index) {
        Ivra::RgbColor palette[256];
        for (int i = 0; i < 256; ++i) {
            const std::uint32_t c = driver.m_palette.get_entry(i);
            palette[i] =
                Ivra::RgbColor{static_cast<std::uint8_t>((c >> 16) & 0xFF), static_cast<std::uint8_t>((c >> 8) & 0xFF),
                               static_cast<std::uint8_t>(c & 0xFF), 255};
        }
        band.create_indexed_image(width, rows, palette);
    } else {
        band.create_image(
            width, rows, kind == Band_Kind::bits ? Raster_Buffer::pixel_kind_1bit : Raster_Buffer::pixel_kind_32bit, 3);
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
        // Rows outside the page height and spans with no visible column are dropped, so nothing is
        // written outside the page raster.
        if (row < 0 || row >= m_extent.height)
            return;
        const Column_Span span = visible_columns(left, m_width, m_extent);
        if (span.count <= 0)
            return;
        const int r = static_cast<int>(row);
        switch (m_plan.kind) {
        case Band_Kind::bits: put_bits(context, r, span, source); break;
        case Band_Kind::codes: write_codes(r, span, source); break;
        case Band_Kind::index: write_indices(r, span, source); break;
        case Band_Kind::rgb: write_colours(r, span, source); break;
        }
    }

private:
    // Code 1 writes bit 1, and codes 2 and 3 write bit 0. Any other code, including the
    // transparent code 0, leaves the page pixel as it is.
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

    // Transparent index 254 splits the row into runs. For example, 254, 5, 6, 254, 7 is written as
    // two pixels from offset 1 and one pixel from offset 4.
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
        // A pixel whose top byte is 0, or whose colour after the exchange equals the transparent
        // colour, is left unwritten.
        put_runs32(*m_context, row, span.column, m_line.data(), span.count,
                   [](std::uint32_t pixel) { return (pixel >> 24) == 0 || rgb_of(pixel) == k_transparent_rgb; });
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
    // Fetches and releases the bands through the source's own callbacks. Copying is deleted so
    // that a band is given back once.
    explicit Band_Source(ImageSourceRecord& source) noexcept : m_source(source) {}
    Band_Source(const Band_Source&) = delete;
    Band_Source& operator=(const Band_Source&) = delete;
    ~Band_Source() { release(); }

    ImageBandRecord* fetch(const ImageFetchRequest& request)
    {
        // band_out is set before the fetch, and release clears it only when a band came back.
        m_source.band_out = 1;
        m_band = m_source.fetch_band ? m_source.fetch_band(&request, m_source.source_user, &m_source.source_cookie)
                                     : nullptr;
        return m_band;
    }

    // Gives the band back (when one is out) and clears band_out.
    void release() noexcept
    {
        ImageBandRecord* band = m_band;
        // Cleared before the callback, so a later release or the destructor does not give the band
        // back twice.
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
    // Bounds are inclusive: left 10 and right 19 give width 10. Computed in 64 bits; an empty or
    // oversized image draws nothing.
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
    // The request takes a fresh sequence number here; the index and code forms take another in
    // plan_request.
    advance_sequence(driver);
    request.sequence = driver.m_sequence_number;

    KT_Counted_Ref<KT_Contour_Set_Data> clip(rendition.get_clip_contour_set());
    std::array<std::uint8_t, 256 * 3> colour_table{};
    const Band_Plan plan =
        plan_request(driver, rendition, source, static_cast<bool>(clip), width, request, colour_table);

    const std::int32_t band_height =
        kt_band_height(static_cast<std::int32_t>(std::min<std::int64_t>(plan.row_bytes, INT32_MAX)),
                       static_cast<std::int32_t>(height), k_band_bytes);
    // Rounds the band count up: height 1000 in bands of 300 gives 4.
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
    // Declared after clip_points, so on every return its destructor gives back the outstanding
    // band before the clip point array is freed.
    Band_Source bands(source);
    Band_Writer writer(plan, width);
    std::int64_t rows_left = height;
    std::uint16_t fetch_number = 1;
    while (rows_left > 0) {
        request.band_number = fetch_number;
        request.reserved_180 = request.reserved_184 = request.reserved_188 = 0;
        request.band_count = static_cast<std::uint16_t>(band_count);
        // The highest source rows go first. With first row 0, height 1000 and bands of 300, the
        // requests cover 700..999, 400..699, 100..399 and then 0..99.
        const std::int64_t rows = std::min<std::int64_t>(band_height, rows_left);
        request.area_first_row = request.area2_first_row =
            static_cast<std::int32_t>(source.source_first_row + rows_left - rows);
        request.area_last_row = request.area2_last_row =
            static_cast<std::int32_t>(source.source_first_row + rows_left - 1);

        // A band image is remade only when the row count changes, as it does for a shorter last
        // band.
        if (plan.band_image && band_image_rows != rows) {
            if (!make_band_image(band_image, driver, plan.kind, static_cast<std::int32_t>(width),
                                 static_cast<std::int32_t>(rows)))
                return;
            band_image_rows = static_cast<std::int32_t>(rows);
        }
        // A cancel is checked before each fetch; the band already given back stays so.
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
                // Example with m_max_y 1999, point.y 100 and height 1000: row 0 of the first band
                // (rows_left 1000) goes to 1999 + 1 + 0 − 1000 − 100 = 900. That is m_max_y minus
                // the image's top y of 1099.
                const std::int64_t row = std::int64_t{driver.m_max_y} + 1 + i - rows_left - point.y;
                writer.write(*context, extent, row, point.x, source_row(band->band_rows, i, band->band_stride));
            }
        }
        bands.release();
        rows_left -= rows;
    }
}

}  // namespace

// Each point takes 8 bytes, so at most INT32_MAX / 8 = 268,435,455 points fit; beyond that the
// result is false and `bytes` is untouched.
bool ClipPointArrayBytes(std::size_t point_count, std::size_t& bytes) noexcept
{
    constexpr std::size_t per_point = 2 * sizeof(std::int32_t);
    if (point_count > static_cast<std::size_t>(INT32_MAX) / per_point)
        return false;
    bytes = point_count * per_point;
    return true;
}

// ---- the actions ----------------------------------------------------------------------------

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
    // A null rendition is replaced by the shared default rendition.
    with_memory_errors(k_ism_label,
                       [&] { draw_banded_image(driver, rendition_or_default(rendition), *point, *source); });
}
