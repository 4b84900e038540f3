// The standard image routines: shared images of every format and bitonal rows of every
// format, converted row by row into the form of the device's row-image action.
#include <algorithm>
#include <atomic>
#include <cstring>
#include <unordered_map>
#include <vector>

#include "draw_target.h"
#include "image_convert.h"
#include "kavel/contour_set.h"
#include "kavel/palette.h"
#include "kavel/rendition.h"
#include "kavel/shared_image.h"
#include "kavel/standard_draw.h"

namespace {

using kavel_draw::Color_Writer;
using kavel_draw::Target;

// One row's worth of pixels on their way to the writer.
struct Row_Buffers {
    // Packed colour of each visible column, with red in bits 16 to 23, green in bits 8 to 15 and
    // blue in bits 0 to 7; slot at holds image column columns.first + at.
    std::vector<std::uint32_t> colors;
    // Device palette index of each column; it is filled on every path, but the writer only
    // receives it when draws_indices holds.
    std::vector<std::uint8_t> indices;
    // Per-column draw mask: 1 draws the pixel, 0 leaves the device pixel alone. It starts as all
    // ones, so a row with no clip and no transparency draws everything.
    std::vector<std::uint8_t> keep;
    // Scratch list of inclusive x runs answered by inside_runs; it is a member so its storage is
    // reused from row to row.
    std::vector<std::pair<std::int32_t, std::int32_t>> inside;

    explicit Row_Buffers(std::size_t width) : colors(width), indices(width), keep(width, 1) {}

    // keep[k] := 1 for the pixels the clip contains (all when there is no clip).
    void clip(const KT_Contour_Set_Data* set, std::int64_t y, std::int64_t x_first)
    {
        // Without a clip every column is drawn, so the mask is reset to all ones in case an
        // earlier row cleared some slots.
        if (!set) {
            std::fill(keep.begin(), keep.end(), 1);
            return;
        }
        // The mask is cleared first so that only columns inside a reported run are set again; a y
        // outside the int32 range returns with the whole row dropped.
        std::fill(keep.begin(), keep.end(), 0);
        // Device x of the last slot: for example, x_first 10 with 5 slots gives x_last 14.
        const std::int64_t x_last = x_first + static_cast<std::int64_t>(keep.size()) - 1;
        if (y < INT32_MIN || y > INT32_MAX)
            return;
        // The query window is clamped to int32 because inside_runs takes int32 coordinates.
        const auto lo = static_cast<std::int32_t>(std::max<std::int64_t>(x_first, INT32_MIN));
        const auto hi = static_cast<std::int32_t>(std::min<std::int64_t>(x_last, INT32_MAX));
        set->inside_runs(static_cast<std::int32_t>(y), lo, hi, inside);
        // Each run is inclusive, and x - x_first turns a device x into a slot: run (12, 13) with
        // x_first 10 sets keep[2] and keep[3].
        for (const auto& run : inside)
            for (std::int64_t x = run.first; x <= run.second; ++x)
                keep[static_cast<std::size_t>(x - x_first)] = 1;
    }
};

// The columns k of an image whose column 0 lies at x that fall into the window. Only they are
// converted, so an image far wider than the window costs no more than the window's width.
struct Columns {
    // Inclusive image column indices; when first is greater than last, no column is visible.
    std::int64_t first;
    std::int64_t last;
    bool empty() const noexcept { return first > last; }
    std::size_t count() const noexcept { return empty() ? 0 : static_cast<std::size_t>(last - first + 1); }
};

// Example: a window spanning x 0 to 99 and an image at x = -20 with width 50 give first = 20 and
// last = min(49, 119) = 49, which is 30 columns. The same image at x = 90 gives columns 0 to 9.
Columns visible(const Target& target, std::int64_t x, std::int64_t width) noexcept
{
    return Columns{std::max<std::int64_t>(0, target.x_min - x), std::min<std::int64_t>(width - 1, target.x_max - x)};
}

// Palette indices are produced for an index8 target, or for a dots target whose colour system is
// index8; every other form gets colours only.
bool draws_indices(const Target& target) noexcept
{
    return target.form == Target::Form::index8
        || (target.form == Target::Form::dots && target.color_system == KT_Renderer_Options::color_system_index8);
}

// Colours reduced to black and white for a bitonal target.
void reduce_for(const Target& target, std::vector<std::uint32_t>& colors)
{
    // Only bitonal targets are reduced; every other form keeps the full colour.
    if (target.form != Target::Form::bitonal)
        return;
    // is_dark decides the result: dark colours become 0, everything else becomes 0xFFFFFF.
    for (std::uint32_t& c : colors)
        c = kavel_draw::is_dark(c) ? 0x00000000u : 0x00FFFFFFu;
}

// Palette indices of the device for colours, remembered per colour.
class Index_Cache {
public:
    explicit Index_Cache(const Target& target) : m_target(target) {}
    std::uint8_t operator()(std::uint32_t color)
    {
        // Bits above 23 are dropped from the key, so colours that differ only there share one
        // cache entry.
        const std::uint32_t key = color & 0xFFFFFFu;
        auto found = m_cache.find(key);
        if (found != m_cache.end())
            return found->second;
        // nearest_index searches the palette only the first time a colour is seen; later lookups
        // come from the map.
        const std::uint8_t index = kavel_draw::nearest_index(m_target.palette, key);
        m_cache.emplace(key, index);
        return index;
    }

private:
    // Held by reference, so the target must outlive the cache, as it does in every function here.
    const Target& m_target;
    std::unordered_map<std::uint32_t, std::uint8_t> m_cache;
};

bool palette_empty(const Target& target) noexcept
{
    // A palette counts as empty when there is no palette object, no data, or data of size 0.
    return !target.palette || !target.palette->get_data() || target.palette->get_data()->get_size() == 0;
}

// An image with pixels of its own.
void draw_pixels(const Target& target, const KT_Rendition* rendition, const KT_DCI_Point& top_left,
                 const KT_Shared_Image& image, const KT_Contour_Set_Data* clip)
{
    const std::int32_t height = image.get_height();
    const Columns columns = visible(target, top_left.x, image.get_width());
    // No column of the image falls inside the window horizontally, so nothing is drawn.
    if (columns.empty())
        return;
    // Device x of the first converted column, which is the x the writer and the clip both start
    // from.
    const std::int64_t x_first = top_left.x + columns.first;
    Row_Buffers row(columns.count());
    Color_Writer writer(target, rendition);
    Index_Cache cache(target);
    const bool indices = draws_indices(target);
    // The image's own indices are kept when the device has no palette to match them against.
    std::uint8_t index_map[256];
    // For index8 images, all 256 image indices are mapped to device indices once, so each pixel
    // later needs only a table lookup.
    if (indices && image.get_format() == KT_Shared_Image::format_index8) {
        const bool keep_own = palette_empty(target);
        for (int i = 0; i < 256; ++i)
            index_map[i] = keep_own ? static_cast<std::uint8_t>(i) : cache(image.get_palette()[i]);
    }
    // Row r lies at y = top_left.y - r, so y falls as r rises. Rows above y_max are skipped, and
    // the first row below y_min ends the loop because every later row lies lower still. For
    // example, top_left.y 100 with y_max 90 skips rows 0 to 9.
    for (std::int32_t r = 0; r < height; ++r) {
        const std::int64_t y = static_cast<std::int64_t>(top_left.y) - r;
        if (y > target.y_max)
            continue;
        if (y < target.y_min)
            break;
        // The raw row is read only for the byte lookup of index8 images.
        const std::uint8_t* source = image.get_row(r);
        for (std::int64_t k = columns.first; k <= columns.last; ++k) {
            const auto at = static_cast<std::size_t>(k - columns.first);
            row.colors[at] = image.get_pixel_color(static_cast<std::int32_t>(k), r);
            // An index8 image's index goes through the premapped table; any other format's colour
            // is matched through the cache.
            if (indices)
                row.indices[at] =
                    image.get_format() == KT_Shared_Image::format_index8 ? index_map[source[k]] : cache(row.colors[at]);
        }
        // Colours are reduced only after the indices were taken from the full colours above.
        reduce_for(target, row.colors);
        row.clip(clip, y, x_first);
        // The mask is passed only when there is a clip; a null mask means every column is drawn.
        writer.row(y, x_first, static_cast<std::int64_t>(columns.count()), row.colors.data(),
                   indices ? row.indices.data() : nullptr, clip ? row.keep.data() : nullptr);
    }
}

// The host's own request numbers, never 0.
std::int32_t next_sequence() noexcept
{
    // Shared by all threads; the compare-and-swap loop below gives concurrent callers distinct
    // values.
    static std::atomic<std::int32_t> sequence{0};
    std::int32_t current = sequence.load(std::memory_order_relaxed);
    std::int32_t next;
    do {
        // For example, 5 becomes 6, and INT32_MAX wraps to 1, so 0 and negative values are never
        // returned.
        next = current == INT32_MAX ? 1 : current + 1;
    } while (!sequence.compare_exchange_weak(current, next, std::memory_order_relaxed));
    return next;
}

// Counts the calls of a routine in progress on this thread, also when an action throws.
class Depth_Guard {
public:
    // The count goes up in the constructor and down in the destructor, so stack unwinding from a
    // throwing action restores it.
    explicit Depth_Guard(int& depth) noexcept : m_depth(depth) { ++m_depth; }
    ~Depth_Guard() { --m_depth; }
    Depth_Guard(const Depth_Guard&) = delete;
    Depth_Guard& operator=(const Depth_Guard&) = delete;

private:
    int& m_depth;
};

// Gives a fetched band back to its source when it goes out of scope.
class Band_Release {
public:
    Band_Release(ImageSourceRecord* source, ImageBandRecord* band) noexcept : m_source(source), m_band(band) {}
    ~Band_Release()
    {
        // A null band means nothing was fetched, so there is nothing to give back.
        if (!m_band)
            return;
        m_source->band_out = 0;
        // release_band is optional; without it only the flag is cleared.
        if (m_source->release_band)
            m_source->release_band(m_band, m_source->source_user, m_source->source_cookie);
    }
    Band_Release(const Band_Release&) = delete;
    Band_Release& operator=(const Band_Release&) = delete;

private:
    ImageSourceRecord* m_source;
    ImageBandRecord* m_band;
};

// A banded image: fetched band by band in the layout of the device's form.
void draw_banded(const Target& target, const KT_Rendition* rendition, const KT_DCI_Point& top_left,
                 const KT_Shared_Image& image, const KT_Contour_Set_Data* clip)
{
    ImageSourceRecord* source = image.get_source();
    if (!source)
        return;
    // Source bounds are inclusive and computed in 64 bits: left 10 and right 19 give a width of
    // 10.
    const std::int64_t width = static_cast<std::int64_t>(source->source_right) - source->source_left + 1;
    const std::int64_t height = static_cast<std::int64_t>(source->source_last_row) - source->source_first_row + 1;
    // Capping width at INT32_MAX / 4 keeps width * 4, the RGB row size, within int32 for
    // kt_band_height.
    if (width < 1 || height < 1 || width > INT32_MAX / 4)
        return;
    const Columns columns = visible(target, top_left.x, width);
    if (columns.empty())
        return;
    const std::int64_t x_first = top_left.x + columns.first;

    ImageFetchRequest request;
    // Zeroing the request leaves every field not set below at 0.
    std::memset(&request, 0, sizeof request);
    // Each band asks for the full source width, in both areas.
    request.area_left = request.area2_left = source->source_left;
    request.area_right = request.area2_right = source->source_right;
    request.request_word = source->source_word;
    request.request_code = source->source_code;
    request.factor = 1.0;
    std::memcpy(request.request_doubles, source->source_doubles, sizeof request.request_doubles);
    request.sequence = next_sequence();
    // 256 RGB triples. The source reads the palette from this table and may fill it; the table
    // lives until every fetch is done.
    std::vector<std::uint8_t> table(256 * 3, 0);
    request.colour_table = table.data();

    std::int64_t row_bytes = 0;
    const bool indices = draws_indices(target);
    if (indices) {
        request.layout = ImageFetchRequest::layout_index;
        request.pixel_bits = ImageFetchRequest::pixel_bits_index;
        ImageFetchRequest::set_code(request.transparent, 254);
        // Without a rendition, the foreground code is 0.
        ImageFetchRequest::set_code(request.foreground, rendition ? rendition->get_color_index() : 0);
        if (const KT_Palette_Data* data = target.palette ? target.palette->get_data() : nullptr) {
            // Palettes longer than 256 entries are cut to the table's capacity; entries past a
            // shorter palette stay zero.
            const std::size_t n = std::min<std::size_t>(data->get_size(), 256);
            for (std::size_t i = 0; i < n; ++i) {
                const std::uint32_t c = data->get_entries()[i].color;
                table[i * 3] = static_cast<std::uint8_t>(c >> 16);
                table[i * 3 + 1] = static_cast<std::uint8_t>(c >> 8);
                table[i * 3 + 2] = static_cast<std::uint8_t>(c);
            }
        }
        // One byte per pixel, rounded up to a multiple of 4: width 10 gives 12 bytes.
        row_bytes = (width + 3) / 4 * 4;
    } else if (target.form == Target::Form::bitonal) {
        request.layout = ImageFetchRequest::layout_bits;
        request.pixel_bits = ImageFetchRequest::pixel_bits_bitonal;
        ImageFetchRequest::set_code(request.foreground, 1);
        const std::uint8_t white_black[6] = {255, 255, 255, 0, 0, 0};
        std::memcpy(table.data(), white_black, sizeof white_black);
        // One bit per pixel, padded to 32 bits: width 10 gives 4 bytes and width 33 gives 8.
        row_bytes = (width + 31) / 32 * 4;
    } else {
        request.layout = ImageFetchRequest::layout_rgb;
        request.pixel_bits = ImageFetchRequest::pixel_bits_rgb;
        const std::uint8_t paper[3] = {255, 255, 255};
        const std::uint8_t transparent[3] = {0x2A, 0x4E, 0x57};
        std::memcpy(request.background, paper, 3);
        std::memcpy(request.transparent, transparent, 3);
        request.foreground[0] = source->foreground_red;
        request.foreground[1] = source->foreground_green;
        request.foreground[2] = source->foreground_blue;
        // Four bytes per pixel: width 10 gives 40.
        row_bytes = width * 4;
    }
    const std::int64_t band_height = kt_band_height(
        static_cast<std::int32_t>(row_bytes), static_cast<std::int32_t>(std::min<std::int64_t>(height, INT32_MAX)));
    // Ceiling division: a height of 100 with a band height of 32 gives 4 bands. The result is
    // capped at 0xFFFF to fit the 16-bit field.
    request.band_count =
        static_cast<std::uint16_t>(std::min<std::int64_t>((height + band_height - 1) / band_height, 0xFFFF));

    Row_Buffers row(columns.count());
    Color_Writer writer(target, rendition);
    // Transparent pixels are dropped only when the source's transparency field is exactly 1.
    const bool transparency = source->transparency == 1;
    // Bands go from the top of the drawn image downward; remaining counts the rows not yet
    // handled.
    std::int64_t remaining = height;
    std::uint16_t number = 1;
    while (remaining > 0) {
        // Only the last band can be shorter: a height of 100 with a band height of 32 gives bands
        // of 32, 32, 32 and 4 rows.
        const std::int64_t rows = std::min(band_height, remaining);
        const std::int64_t first_row_from_top = height - remaining;
        // Device y of the band's first row: with top_left.y 500 and two bands of 32 done,
        // first_row_from_top is 64 and band_top_y is 436.
        const std::int64_t band_top_y = top_left.y - first_row_from_top;
        // Bands below the window are never drawn; bands above it are passed over unfetched.
        if (band_top_y < target.y_min)
            break;
        // The band's lowest row, band_top_y - rows + 1, is still above the window. The band number
        // still advances, so numbers keep matching band positions.
        if (band_top_y - rows + 1 > target.y_max) {
            remaining -= rows;
            ++number;
            continue;
        }
        // The topmost band takes the highest source rows: with source_first_row 0, a height of 100
        // and bands of 32, the first request covers rows 68 to 99.
        request.area_first_row = request.area2_first_row =
            static_cast<std::int32_t>(source->source_first_row + remaining - rows);
        request.area_last_row = request.area2_last_row =
            static_cast<std::int32_t>(source->source_first_row + remaining - 1);
        request.band_number = number++;
        request.reserved_180 = request.reserved_184 = request.reserved_188 = 0;

        // The flag is set before the fetch and cleared by Band_Release, whatever happens next.
        source->band_out = 1;
        // A source with no fetch_band yields null, which is not usable, so the loop stops.
        ImageBandRecord* band =
            source->fetch_band ? source->fetch_band(&request, source->source_user, &source->source_cookie) : nullptr;
        // The band goes back before the next fetch, also when a device action throws.
        const Band_Release give_back(source, band);
        // A band is used only if both error fields are 0 and it has row data.
        const bool usable = band && band->band_error_a == 0 && band->band_error_b == 0 && band->band_rows;
        if (usable) {
            for (std::int64_t i = 0; i < rows; ++i) {
                const std::int64_t y = band_top_y - i;
                // band_stride is the distance in bytes from one band row to the next.
                const std::uint8_t* in = band->band_rows + static_cast<std::ptrdiff_t>(i) * band->band_stride;
                bool any_kept = false;
                for (std::int64_t k = columns.first; k <= columns.last; ++k) {
                    const auto at = static_cast<std::size_t>(k - columns.first);
                    // Bitonal pixels are never transparent, so they keep this default of 1.
                    std::uint8_t kept = 1;
                    if (request.pixel_bits == ImageFetchRequest::pixel_bits_index) {
                        const std::uint8_t index = in[k];
                        row.indices[at] = index;
                        // Index pixels also get their colour from the table, so the writer
                        // receives both a colour and an index.
                        row.colors[at] = (std::uint32_t{table[index * 3u]} << 16)
                            | (std::uint32_t{table[index * 3u + 1]} << 8) | table[index * 3u + 2];
                        kept = !(transparency && index == 254);
                    } else if (request.pixel_bits == ImageFetchRequest::pixel_bits_bitonal) {
                        row.colors[at] = kavel_draw::row_bit(in, k) ? 0x00000000u : 0x00FFFFFFu;
                    } else {
                        // Four bytes per pixel: bytes 0 to 2 become red, green and blue, and byte
                        // 3 becomes bits 24 to 31. A pixel is transparent when byte 3 is 0 or its
                        // RGB equals the key colour.
                        const std::uint8_t* p = in + k * 4;
                        row.colors[at] = (std::uint32_t{p[3]} << 24) | (std::uint32_t{p[0]} << 16)
                            | (std::uint32_t{p[1]} << 8) | p[2];
                        kept = !(transparency && (p[3] == 0 || (p[0] == 0x2A && p[1] == 0x4E && p[2] == 0x57)));
                    }
                    row.keep[at] = kept;
                    // any_kept records whether the row has any opaque pixel; it is decided before
                    // clipping.
                    any_kept = any_kept || kept;
                }
                if (clip) {
                    // The transparency mask is copied because clip() overwrites keep. After the
                    // AND, a pixel is drawn only if it is both opaque and inside the clip.
                    std::vector<std::uint8_t> transparent_mask = row.keep;
                    row.clip(clip, y, x_first);
                    for (std::size_t k = 0; k < row.keep.size(); ++k)
                        row.keep[k] = static_cast<std::uint8_t>(row.keep[k] & transparent_mask[k]);
                }
                // A row whose pixels are all transparent is not sent to the writer.
                if (any_kept)
                    writer.row(y, x_first, static_cast<std::int64_t>(columns.count()), row.colors.data(),
                               indices ? row.indices.data() : nullptr, row.keep.data());
            }
        }
        // A failed or absent band ends the whole image. give_back returns the band when this
        // iteration's scope ends, including on break.
        if (!usable)
            break;
        remaining -= rows;
    }
}

}  // namespace

void KD_Standard_Draw_DCI_Image(KT_Renderer_Data* renderer, const KT_Rendition* rendition, const KT_DCI_Point* point,
                                const KT_Shared_Image* image)
{
    // Any null argument other than the rendition draws nothing.
    if (!renderer || !point || !image)
        return;
    const Target target = Target::of(renderer);
    // A target of form none has nothing to draw on.
    if (target.form == Target::Form::none)
        return;
    // The counted reference keeps the clip alive for the whole draw; without a rendition there is
    // no clip.
    KT_Counted_Ref<KT_Contour_Set_Data> clip(rendition ? rendition->get_clip_contour_set() : nullptr);
    // Banded images are fetched from their source; every other format is read pixel by pixel.
    if (image->get_format() == KT_Shared_Image::format_banded)
        draw_banded(target, rendition, *point, *image, clip.get());
    else
        draw_pixels(target, rendition, *point, *image, clip.get());
}

void KD_Standard_Draw_DCI_Bitonal_Image(KT_Renderer_Data* renderer, const KT_Rendition* rendition,
                                        const KT_DCI_Point* start, const KT_DCI_Point* end, std::int32_t stride,
                                        const std::uint8_t* rows, const KT_Bitonal_Format* format)
{
    // A device that hands every bitonal image back would otherwise be called again and again.
    static thread_local int depth = 0;
    // depth > 0 means this thread is already inside this routine, so the nested call returns at
    // once.
    if (!renderer || !start || !end || !rows || !format || depth > 0)
        return;
    const std::int32_t code = format->format;
    // Only the two bitonal codes are handled; any other format draws nothing.
    if (code != KT_Bitonal_Format::bitonal_set_is_light && code != KT_Bitonal_Format::bitonal_set_is_dark)
        return;
    // The corners may come in any order: start (5, 20) and end (2, 10) give x_first 2, width 4,
    // top 20 and height 11.
    const std::int64_t x_first = std::min(start->x, end->x);
    const std::int64_t width = static_cast<std::int64_t>(std::max(start->x, end->x)) - x_first + 1;
    const std::int64_t top = std::max(start->y, end->y);
    const std::int64_t height = top - std::min(start->y, end->y) + 1;
    // stride must hold at least one row of width bits: width 10 needs 2 bytes.
    if (width > INT32_MAX || stride < (width + 7) / 8)
        return;
    const Target target = Target::of(renderer);
    if (target.form == Target::Form::none)
        return;
    const Columns columns = visible(target, x_first, width);
    if (columns.empty())
        return;
    const std::int64_t x_drawn = x_first + columns.first;
    // The guard is taken only after every early return, and it covers the writer calls below.
    const Depth_Guard guard(depth);
    KT_Counted_Ref<KT_Contour_Set_Data> clip(rendition ? rendition->get_clip_contour_set() : nullptr);
    Row_Buffers row(columns.count());
    Color_Writer writer(target, rendition);
    Index_Cache cache(target);
    const bool indices = draws_indices(target);
    // The device indices for black and white are looked up once, before the row loop.
    const std::uint8_t black_index = indices ? cache(0x000000u) : 0;
    const std::uint8_t white_index = indices ? cache(0xFFFFFFu) : 0;
    for (std::int64_t i = 0; i < height; ++i) {
        const std::int64_t y = top - i;
        if (y > target.y_max)
            continue;
        if (y < target.y_min)
            break;
        // Input row i starts at rows + i * stride, and row 0 is the top row at y = top.
        const std::uint8_t* in = rows + static_cast<std::ptrdiff_t>(i) * stride;
        for (std::int64_t k = columns.first; k <= columns.last; ++k) {
            const auto at = static_cast<std::size_t>(k - columns.first);
            const bool set = kavel_draw::row_bit(in, k);
            // With bitonal_set_is_light a set bit is white and a clear bit black; with
            // bitonal_set_is_dark it is the other way round.
            const bool black = code == KT_Bitonal_Format::bitonal_set_is_light ? !set : set;
            row.colors[at] = black ? 0x00000000u : 0x00FFFFFFu;
            row.indices[at] = black ? black_index : white_index;
        }
        row.clip(clip.get(), y, x_drawn);
        writer.row(y, x_drawn, static_cast<std::int64_t>(columns.count()), row.colors.data(),
                   indices ? row.indices.data() : nullptr, clip ? row.keep.data() : nullptr);
    }
}
