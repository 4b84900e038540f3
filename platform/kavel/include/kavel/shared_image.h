// Shared images: raster images that the host hands to a device's image actions (91, 89).
//
// A shared image has a format code, a width and a height. Formats:
//   format_index8   rows of palette indices with their own palette of 256 colour words
//                   (red in bits 16..23, blue in bits 0..7)
//   format_rgb32    rows of four bytes per pixel in the host's order: blue, green, red, a top
//                   byte
//   format_bitonal  rows of packed bits in a KT_Bitonal_Format
//   format_banded   (8) no pixels of its own: an image source record (kavel/image_source.h)
//                   hands them out band by band through its callbacks
// The position an image action gets is the image's top-left corner; its rows run down the
// page from there.
//
// The pixels of the first three formats are the image's own (a copy of the caller's rows, or
// written in place by the caller). make_banded() makes
// a banded image whose source hands out the rows of such an image in whatever layout a
// request asks for.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "kavel/counted.h"
#include "kavel/image_source.h"
#include "kavel/renderer_options.h"

class KV_API KT_Shared_Image : public KT_Counted {
public:
    static constexpr std::int32_t format_index8 = 1;
    static constexpr std::int32_t format_rgb32 = 2;
    static constexpr std::int32_t format_bitonal = 3;
    static constexpr std::int32_t format_banded = 8;

    ~KT_Shared_Image() override;
    KT_Shared_Image(const KT_Shared_Image&) = delete;
    KT_Shared_Image& operator=(const KT_Shared_Image&) = delete;

    // Images with a copy of the given rows (`stride` bytes apart, at least one row's bytes);
    // on the host heap, with no holders yet. Null when the host allocator answers null or the
    // arguments make no image (width or height below 1, rows missing, a stride too small, a
    // bitonal format other than 1 or 3).
    static KT_Shared_Image* create_index8(std::int32_t width, std::int32_t height, const std::uint8_t* rows,
                                          std::int32_t stride, const std::uint32_t* palette256);
    static KT_Shared_Image* create_rgb32(std::int32_t width, std::int32_t height, const std::uint8_t* rows,
                                         std::int32_t stride);
    // An RGB32 image whose rows are written in place, with no copy: `write_row(r, row)` is
    // called once for each row r from the top and must fill the row's width * 4 bytes (the
    // memory is not cleared first). Null as above, or when `write_row` is empty; when
    // `write_row` throws, the image is freed and the exception passes on.
    using Row_Writer = std::function<void(std::int32_t row, std::uint8_t* pixels)>;
    static KT_Shared_Image* create_rgb32(std::int32_t width, std::int32_t height, const Row_Writer& write_row);
    static KT_Shared_Image* create_bitonal(std::int32_t width, std::int32_t height, const std::uint8_t* rows,
                                           std::int32_t stride, const KT_Bitonal_Format& format);
    // A banded image over a source record that the caller keeps alive for the image's life.
    // `height` is what get_height() answers (normally the source's row count).
    static KT_Shared_Image* create_over_source(ImageSourceRecord* source, std::int32_t height);

    // A banded image whose own source hands out the rows of `pixels` (an index8, RGB32 or
    // bitonal image): source_left 0, source_first_row `first_row_number` for the bottom row,
    // so row r from the top is number first_row_number + height - 1 - r.
    // The source answers every request layout (conversions as in kavel/README.md) and counts
    // its fetches and releases. `transparent_index` >= 0 marks that index8 index (or, for an
    // RGB32 image, pixels whose top byte is 0) as transparent and sets the record's
    // transparency flag. Null when `pixels` is banded or the allocator answers null.
    static KT_Shared_Image* make_banded(const KT_Shared_Image& pixels, std::int32_t first_row_number = 0,
                                        std::int32_t transparent_index = -1);

    std::int32_t get_format() const noexcept { return m_format; }
    std::int32_t get_width() const noexcept { return m_width; }
    std::int32_t get_height() const noexcept { return m_height; }

    // Banded images: the source record (null for the other formats).
    ImageSourceRecord* get_source() const noexcept { return m_source; }

    // Images with pixels of their own: row r from the top, its stride, the palette (index8)
    // and the bitonal format (bitonal).
    const std::uint8_t* get_row(std::int32_t row) const noexcept;
    std::int32_t get_stride() const noexcept { return m_stride; }
    const std::uint32_t* get_palette() const noexcept { return m_palette.empty() ? nullptr : m_palette.data(); }
    const KT_Bitonal_Format& get_bitonal_format() const noexcept { return m_bitonal_format; }

    // The colour word (red in bits 16..23, blue 0..7, the top byte) of pixel (x, row) of an
    // image with pixels of its own: index8 through its palette, bitonal as black 0x00000000
    // or white 0x00FFFFFF. Outside the image or for a banded image: 0.
    std::uint32_t get_pixel_color(std::int32_t x, std::int32_t row) const noexcept;

    // Counters of make_banded()'s own source: fetches answered with a band, fetches answered
    // with null, releases; and whether a band is out now.
    struct Source_Counts {
        int fetched;
        int refused;
        int released;
        bool band_out;
    };
    Source_Counts get_source_counts() const noexcept;
    // Test switch of make_banded()'s own source: the n-th fetch from now answers null (n = 1:
    // the next one), or a band with band_error_a set when `with_error`. 0 switches it off.
    void fail_fetch(int n, bool with_error = false) noexcept;

private:
    struct Band_Source;
    KT_Shared_Image() noexcept;
    // An image of `format` whose rows `write_row` fills; null when an argument makes no image
    // or memory cannot be had.
    static KT_Shared_Image* create_filled(std::int32_t format, std::int32_t width, std::int32_t height,
                                          const Row_Writer& write_row);
    static KT_Shared_Image* create_copied(std::int32_t format, std::int32_t width, std::int32_t height,
                                          const std::uint8_t* rows, std::int32_t stride);

    std::int32_t m_format;
    std::int32_t m_width;
    std::int32_t m_height;
    std::int32_t m_stride;
    struct Pixels_Free {
        void operator()(std::uint8_t* pixels) const noexcept;
    };
    std::unique_ptr<std::uint8_t, Pixels_Free> m_pixels;  // height rows of m_stride bytes, or null
    std::vector<std::uint32_t> m_palette;
    KT_Bitonal_Format m_bitonal_format;
    ImageSourceRecord* m_source;
    Band_Source* m_own_source;
};
