// Shared images, and the band source of make_banded(): it answers every request layout from
// the pixels it keeps, one band out at a time.
#include "kavel/shared_image.h"

#include <sys/mman.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <new>
#include <unordered_map>

#include "image_convert.h"

namespace {

std::int64_t row_bytes(std::int32_t format, std::int32_t width) noexcept
{
    // Bytes per row, unpadded. A bitonal row packs 8 pixels per byte, rounded up, so a width of 10
    // takes 2 bytes. Other formats give 0.
    switch (format) {
    case KT_Shared_Image::format_index8: return width;
    case KT_Shared_Image::format_rgb32: return static_cast<std::int64_t>(width) * 4;
    case KT_Shared_Image::format_bitonal: return (static_cast<std::int64_t>(width) + 7) / 8;
    default: return 0;
    }
}

// Pixel memory, not cleared: every creator writes all of it. A large image (a photograph at
// device resolution runs to hundreds of MB) is aligned to and advised for huge pages, so that
// the kernel maps it with one fault per 2 MB rather than one per 4 KB page.
constexpr std::size_t k_huge_page = std::size_t{2} << 20;

std::uint8_t* allocate_pixels(std::size_t bytes) noexcept
{
    // Below 2 MB, a plain malloc is used.
    if (bytes < k_huge_page)
        return static_cast<std::uint8_t*>(std::malloc(bytes));
    // aligned_alloc needs a size that is a multiple of the alignment, so 5 MB is rounded up to 6
    // MB.
    const std::size_t rounded = (bytes + k_huge_page - 1) / k_huge_page * k_huge_page;
    auto* pixels = static_cast<std::uint8_t*>(std::aligned_alloc(k_huge_page, rounded));
    if (pixels)
        madvise(pixels, rounded, MADV_HUGEPAGE);  // a hint; refused is fine
    return pixels;
}

}  // namespace

void KT_Shared_Image::Pixels_Free::operator()(std::uint8_t* pixels) const noexcept
{
    // std::free releases memory from both malloc and aligned_alloc, so both paths of
    // allocate_pixels end here.
    std::free(pixels);
}

// The source of a banded image made by make_banded().
struct KT_Shared_Image::Band_Source {
    // The image is deleted by ~Band_Source.
    const KT_Shared_Image* pixels = nullptr;  // owned: an image with pixels of its own
    std::int32_t first_row_number = 0;
    std::int32_t transparent_index = -1;
    // Consumers get this record by address (the image's m_source), and the band source stays at
    // one heap address for the life of the image.
    ImageSourceRecord record{};
    ImageBandRecord band{};
    std::vector<std::uint8_t> buffer;
    // out is true from a successful fetch until its matching release.
    bool out = false;
    int fetched = 0;
    int refused = 0;
    int released = 0;
    // Set by fail_fetch: each fetch counts it down, and the fetch that brings it to zero fails.
    int fail_countdown = 0;
    bool fail_with_error = false;

    ~Band_Source() { delete pixels; }

    static ImageBandRecord* fetch(const ImageFetchRequest* request, void* user, void** cookie);
    static std::int32_t release(ImageBandRecord* band, void* user, void* cookie);

    bool transparent_pixel(std::int32_t x, std::int32_t row) const noexcept;
    bool fill(const ImageFetchRequest& request);
};

bool KT_Shared_Image::Band_Source::transparent_pixel(std::int32_t x, std::int32_t row) const noexcept
{
    // With no transparent index, no pixel is transparent. For rgb32, a zero byte 3 of the pixel's
    // four bytes marks it transparent, whatever the index. Bitonal pixels are never transparent.
    if (transparent_index < 0)
        return false;
    const std::uint8_t* r = pixels->get_row(row);
    switch (pixels->get_format()) {
    case format_index8: return r[x] == transparent_index;
    case format_rgb32: return r[x * 4 + 3] == 0;
    default: return false;
    }
}

// Fills the band buffer with the requested rows in the requested layout; false when the
// request asks for rows or a layout the source does not have.
bool KT_Shared_Image::Band_Source::fill(const ImageFetchRequest& request)
{
    const std::int32_t width = pixels->get_width();
    const std::int32_t height = pixels->get_height();
    // Row numbers count upward from first_row_number, and image row 0, the first in memory, has
    // the highest number. With first_row_number 100 and height 50, the top row is 149.
    const std::int64_t top_number = static_cast<std::int64_t>(first_row_number) + height - 1;
    // Reversed ranges and rows outside the image are refused.
    if (request.area_first_row > request.area_last_row || request.area_first_row < first_row_number
        || request.area_last_row > top_number)
        return false;
    if (request.area_left < 0 || request.area_right >= width || request.area_left > request.area_right)
        return false;
    const std::int32_t columns = request.area_right - request.area_left + 1;
    const std::int32_t rows = request.area_last_row - request.area_first_row + 1;
    std::int64_t stride = 0;
    int table_size = 0;
    // The four layouts supported are RGB at 4 bytes per pixel, unpadded; 8-bit indexes into a
    // 256-entry table; 8-bit codes into a 4-entry table; and 1-bit pixels into a 2-entry table.
    if (request.layout == ImageFetchRequest::layout_rgb && request.pixel_bits == ImageFetchRequest::pixel_bits_rgb) {
        stride = static_cast<std::int64_t>(columns) * 4;
    } else if (request.layout == ImageFetchRequest::layout_index
               && request.pixel_bits == ImageFetchRequest::pixel_bits_index) {
        // Rows are padded to a multiple of 4 bytes, so 10 columns take 12.
        stride = (static_cast<std::int64_t>(columns) + 3) / 4 * 4;
        table_size = 256;
    } else if (request.layout == ImageFetchRequest::layout_index
               && request.pixel_bits == ImageFetchRequest::pixel_bits_codes) {
        stride = (static_cast<std::int64_t>(columns) + 3) / 4 * 4;
        table_size = 4;
    } else if (request.layout == ImageFetchRequest::layout_bits
               && request.pixel_bits == ImageFetchRequest::pixel_bits_bitonal) {
        // Bit rows are padded to 32 bits, so 40 columns take 8 bytes.
        stride = (static_cast<std::int64_t>(columns) + 31) / 32 * 4;
        table_size = 2;
    } else {
        return false;
    }
    // Every layout with a table needs the colour table.
    if (table_size > 0 && !request.colour_table)
        return false;
    try {
        // The buffer is zeroed: bitonal bits are only ever ORed in, and padding must stay zero.
        // Refilling it moves band_rows, which fetch prevents by refusing while a band is out.
        buffer.assign(static_cast<std::size_t>(stride * rows), 0);
    } catch (const std::bad_alloc&) {
        return false;
    }
    // This is the code written for transparent pixels in the code and index layouts.
    const int transparent_code = ImageFetchRequest::get_code(request.transparent);
    // Nearest table entries, remembered per colour.
    std::unordered_map<std::uint32_t, std::uint8_t> nearest;
    // Results are cached by the low 24 bits of the colour, so pixels that differ only in the top
    // byte share an entry. The cache lasts for a single fill.
    auto entry_of = [&](std::uint32_t color) -> std::uint8_t {
        const std::uint32_t key = color & 0xFFFFFFu;
        auto found = nearest.find(key);
        if (found != nearest.end())
            return found->second;
        // A code that means "transparent" never stands for a drawn pixel. Bitonal bits
        // have no transparent value: both of their entries are colours.
        int skip = -1;
        // A 4-entry table always skips the transparent code; a 256-entry table skips it only when
        // the source reports transparency.
        if (table_size == 4 || (table_size == 256 && record.transparency))
            skip = transparent_code;
        const auto entry =
            static_cast<std::uint8_t>(kavel_draw::nearest_entry(request.colour_table, table_size, key, skip));
        nearest.emplace(key, entry);
        return entry;
    };
    for (std::int32_t i = 0; i < rows; ++i) {
        // Band row i is row number area_last_row - i. With rows 120..129 and a top of 149, band
        // row 0 is image row 20 (number 129) and band row 9 is image row 29 (number 120).
        const auto image_row = static_cast<std::int32_t>(top_number - request.area_last_row + i);
        std::uint8_t* out = buffer.data() + stride * i;
        for (std::int32_t k = 0; k < columns; ++k) {
            const std::int32_t x = request.area_left + k;
            const bool transparent = transparent_pixel(x, image_row);
            const std::uint32_t color = pixels->get_pixel_color(x, image_row);
            switch (table_size) {
            case 0:  // RGB: red, green, blue, top byte (0: transparent)
                // A transparent pixel takes the request's transparent colour bytes with a top byte
                // of 0; every other pixel gets 0xFF.
                if (transparent) {
                    std::memcpy(out + k * 4, request.transparent, 3);
                    out[k * 4 + 3] = 0;
                } else {
                    out[k * 4] = static_cast<std::uint8_t>(color >> 16);
                    out[k * 4 + 1] = static_cast<std::uint8_t>(color >> 8);
                    out[k * 4 + 2] = static_cast<std::uint8_t>(color);
                    out[k * 4 + 3] = 0xFF;
                }
                break;
            case 2:
                // The pixel is reduced to black or white by luminance and matched to the nearer of
                // the two table entries; the bit is set only when that is entry 1. Grey 0x808080
                // has luminance exactly 128, so it counts as white. Transparent pixels leave the
                // bit at 0.
                if (!transparent && entry_of(kavel_draw::is_dark(color) ? 0u : 0xFFFFFFu) == 1)
                    out[k / 8] = static_cast<std::uint8_t>(out[k / 8] | (0x80u >> (k % 8)));
                break;
            case 4:
                // Codes use the same black-or-white reduction, matched among the four entries with
                // the transparent code left out.
                out[k] = transparent ? static_cast<std::uint8_t>(transparent_code)
                                     : entry_of(kavel_draw::is_dark(color) ? 0u : 0xFFFFFFu);
                break;
            // Indexes match the full colour among the 256 entries.
            default: out[k] = transparent ? static_cast<std::uint8_t>(transparent_code) : entry_of(color); break;
            }
        }
    }
    // The band points into the buffer and stays valid until the next fill.
    band.band_rows = buffer.data();
    band.band_stride = static_cast<std::int32_t>(stride);
    band.reserved_8 = 0;
    band.band_error_a = 0;
    band.band_error_b = 0;
    return true;
}

ImageBandRecord* KT_Shared_Image::Band_Source::fetch(const ImageFetchRequest* request, void* user, void** cookie)
{
    auto* source = static_cast<Band_Source*>(user);
    // One band out at a time: a second fetch before the release is refused.
    if (!source || !request || source->out) {
        if (source)
            ++source->refused;
        return nullptr;
    }
    // fail_fetch(3) makes the third fetch fail. A countdown that reaches a nonzero value falls
    // through to a normal fill.
    if (source->fail_countdown > 0 && --source->fail_countdown == 0) {
        if (!source->fail_with_error) {
            ++source->refused;
            return nullptr;
        }
        // In the error form, the band is cleared and band_error_a is set to 1, but the fetch still
        // counts as fetched and the band as out, so it must be released like any other band.
        source->band = ImageBandRecord{};
        source->band.band_error_a = 1;
    } else if (!source->fill(*request)) {
        ++source->refused;
        return nullptr;
    }
    source->out = true;
    ++source->fetched;
    // The cookie is the band's own address; release demands it back.
    if (cookie)
        *cookie = &source->band;
    return &source->band;
}

std::int32_t KT_Shared_Image::Band_Source::release(ImageBandRecord* band, void* user, void* cookie)
{
    auto* source = static_cast<Band_Source*>(user);
    // Only the outstanding band, with its own pointer and cookie, is accepted. Any other call
    // returns -1, changes nothing and is not counted.
    if (!source || !source->out || band != &source->band || cookie != &source->band)
        return -1;
    source->out = false;
    ++source->released;
    return 0;
}

// Format 0 marks an image with nothing in it; make_banded refuses it.
KT_Shared_Image::KT_Shared_Image() noexcept
    : m_format(0), m_width(0), m_height(0), m_stride(0), m_bitonal_format{0, 1}, m_source(nullptr),
      m_own_source(nullptr)
{
}

KT_Shared_Image::~KT_Shared_Image()
{
    // Deleting the owned source also deletes its pixel copy. A record given to create_over_source
    // is not deleted here.
    delete m_own_source;
}

static bool valid_size(std::int32_t format, std::int32_t width, std::int32_t height) noexcept
{
    // The stride is stored as int32, so a row must fit in it, and the total is capped at 2^31
    // bytes. An rgb32 image of 30000 x 20000 needs 2.4e9 bytes and is refused.
    if (width < 1 || height < 1)
        return false;
    const std::int64_t bytes = row_bytes(format, width);
    return bytes <= INT32_MAX && bytes * height <= (std::int64_t{1} << 31);
}

// The common part of the creators of images with pixels. The pixel memory is left as the
// allocator gives it: `write_row` writes every byte of it.
KT_Shared_Image* KT_Shared_Image::create_filled(std::int32_t format, std::int32_t width, std::int32_t height,
                                                const Row_Writer& write_row)
{
    if (!valid_size(format, width, height) || !write_row)
        return nullptr;
    const std::int64_t bytes = row_bytes(format, width);
    auto* image = new KT_Shared_Image;
    if (!image)
        return nullptr;
    // The size is at most 2^31 after valid_size, so the conversion does not overflow.
    image->m_pixels.reset(allocate_pixels(static_cast<std::size_t>(bytes * height)));
    if (!image->m_pixels) {
        delete image;
        return nullptr;
    }
    image->m_format = format;
    image->m_width = width;
    image->m_height = height;
    image->m_stride = static_cast<std::int32_t>(bytes);
    try {
        for (std::int32_t r = 0; r < height; ++r)
            write_row(r, image->m_pixels.get() + bytes * r);
    } catch (...) {
        delete image;
        throw;
    }
    return image;
}

KT_Shared_Image* KT_Shared_Image::create_copied(std::int32_t format, std::int32_t width, std::int32_t height,
                                                const std::uint8_t* rows, std::int32_t stride)
{
    const std::int64_t bytes = row_bytes(format, width);
    // The source stride must cover a full row. Only the row bytes are copied, so the new image's
    // stride equals the row size and any padding is dropped.
    if (!rows || stride < bytes)
        return nullptr;
    return create_filled(format, width, height, [&](std::int32_t r, std::uint8_t* out) {
        std::memcpy(out, rows + static_cast<std::int64_t>(stride) * r, static_cast<std::size_t>(bytes));
    });
}

KT_Shared_Image* KT_Shared_Image::create_index8(std::int32_t width, std::int32_t height, const std::uint8_t* rows,
                                                std::int32_t stride, const std::uint32_t* palette256)
{
    if (!palette256)
        return nullptr;
    KT_Shared_Image* image = create_copied(format_index8, width, height, rows, stride);
    if (!image)
        return nullptr;
    try {
        // Exactly 256 palette words are read from palette256.
        image->m_palette.assign(palette256, palette256 + 256);
    } catch (const std::bad_alloc&) {
        delete image;
        return nullptr;
    }
    return image;
}

KT_Shared_Image* KT_Shared_Image::create_rgb32(std::int32_t width, std::int32_t height, const std::uint8_t* rows,
                                               std::int32_t stride)
{
    return create_copied(format_rgb32, width, height, rows, stride);
}

KT_Shared_Image* KT_Shared_Image::create_rgb32(std::int32_t width, std::int32_t height, const Row_Writer& write_row)
{
    return create_filled(format_rgb32, width, height, write_row);
}

KT_Shared_Image* KT_Shared_Image::create_bitonal(std::int32_t width, std::int32_t height, const std::uint8_t* rows,
                                                 std::int32_t stride, const KT_Bitonal_Format& format)
{
    // Only the two known bitonal formats are accepted, and the second member is set to 1.
    if (format.format != KT_Bitonal_Format::bitonal_set_is_light
        && format.format != KT_Bitonal_Format::bitonal_set_is_dark)
        return nullptr;
    KT_Shared_Image* image = create_copied(format_bitonal, width, height, rows, stride);
    if (image)
        image->m_bitonal_format = KT_Bitonal_Format{format.format, 1};
    return image;
}

KT_Shared_Image* KT_Shared_Image::create_over_source(ImageSourceRecord* source, std::int32_t height)
{
    if (!source)
        return nullptr;
    auto* image = new KT_Shared_Image;
    if (!image)
        return nullptr;
    image->m_format = format_banded;
    // The width comes from the source's columns, and the height from the caller.
    image->m_width = source->source_right - source->source_left + 1;
    image->m_height = height;
    // m_own_source stays null, so this image does not delete the record.
    image->m_source = source;
    return image;
}

KT_Shared_Image* KT_Shared_Image::make_banded(const KT_Shared_Image& pixels, std::int32_t first_row_number,
                                              std::int32_t transparent_index)
{
    // Banded and empty images are refused, since neither has rows to copy.
    if (pixels.m_format == format_banded || pixels.m_format == 0)
        return nullptr;
    // The pixels are deep-copied, so the band source no longer depends on `pixels` once this
    // returns.
    KT_Shared_Image* copy = nullptr;
    switch (pixels.m_format) {
    case format_index8:
        copy = create_index8(pixels.m_width, pixels.m_height, pixels.m_pixels.get(), pixels.m_stride,
                             pixels.m_palette.data());
        break;
    case format_rgb32:
        copy = create_rgb32(pixels.m_width, pixels.m_height, pixels.m_pixels.get(), pixels.m_stride);
        break;
    // Any other format is treated as bitonal; create_bitonal rejects an unknown bitonal format.
    default:
        copy = create_bitonal(pixels.m_width, pixels.m_height, pixels.m_pixels.get(), pixels.m_stride,
                              pixels.m_bitonal_format);
        break;
    }
    if (!copy)
        return nullptr;
    auto* source = new (std::nothrow) Band_Source;
    auto* image = new KT_Shared_Image;
    // If either allocation fails, all three objects are freed.
    if (!source || !image) {
        delete copy;
        delete source;
        delete image;
        return nullptr;
    }
    source->pixels = copy;
    source->first_row_number = first_row_number;
    source->transparent_index = transparent_index;
    ImageSourceRecord& record = source->record;
    record.source_left = 0;
    record.source_right = pixels.m_width - 1;
    record.source_first_row = first_row_number;
    // The last row number is computed in 64 bits, then narrowed.
    record.source_last_row =
        static_cast<std::int32_t>(static_cast<std::int64_t>(first_row_number) + pixels.m_height - 1);
    record.fetch_band = &Band_Source::fetch;
    record.release_band = &Band_Source::release;
    // fill reads this flag to decide whether 256-entry tables skip the transparent code.
    record.transparency = transparent_index >= 0 ? 1 : 0;
    record.source_user = source;
    record.source_cookie = nullptr;
    image->m_format = format_banded;
    image->m_width = pixels.m_width;
    image->m_height = pixels.m_height;
    // m_source points into the source owned by this image.
    image->m_source = &record;
    image->m_own_source = source;
    return image;
}

const std::uint8_t* KT_Shared_Image::get_row(std::int32_t row) const noexcept
{
    // Banded images, rows out of range and images without pixels all give null.
    if (m_format == format_banded || row < 0 || row >= m_height || !m_pixels)
        return nullptr;
    return m_pixels.get() + static_cast<std::int64_t>(m_stride) * row;
}

std::uint32_t KT_Shared_Image::get_pixel_color(std::int32_t x, std::int32_t row) const noexcept
{
    const std::uint8_t* r = get_row(row);
    if (!r || x < 0 || x >= m_width)
        return 0;
    switch (m_format) {
    case format_index8: return m_palette[r[x]];
    case format_rgb32: {
        std::uint32_t word;
        // memcpy reads the word without any alignment requirement on the row.
        std::memcpy(&word, r + static_cast<std::int64_t>(x) * 4, 4);
        return word;
    }
    case format_bitonal: {
        const bool set = kavel_draw::row_bit(r, x);
        // What a set bit means depends on the bitonal format. Black is 0 and white is 0x00FFFFFF,
        // both with a top byte of 0.
        const bool black = m_bitonal_format.format == KT_Bitonal_Format::bitonal_set_is_light ? !set : set;
        return black ? 0x00000000u : 0x00FFFFFFu;
    }
    default: return 0;
    }
}

KT_Shared_Image::Source_Counts KT_Shared_Image::get_source_counts() const noexcept
{
    // Images not made by make_banded report all zeros.
    if (!m_own_source)
        return Source_Counts{0, 0, 0, false};
    return Source_Counts{m_own_source->fetched, m_own_source->refused, m_own_source->released, m_own_source->out};
}

void KT_Shared_Image::fail_fetch(int n, bool with_error) noexcept
{
    // This has an effect only on images made by make_banded; n = 0 disarms the countdown.
    if (!m_own_source)
        return;
    m_own_source->fail_countdown = n;
    m_own_source->fail_with_error = with_error;
}
