// Image sources: how a host shared image of the banded format hands out its pixels, band by
// band, through two callbacks.
//
// The reader fills an ImageFetchRequest (which rows, in which pixel layout, with which
// colours) and calls fetch_band; the source answers an ImageBandRecord that points at the
// band's rows, or null when it has none. The reader gives every band back with release_band
// before it fetches the next one. `band_out` tells the source whether a band is out.
//
// The three records are shared with plug-ins, so their byte layouts are fixed for the 32-bit
// ABI (offsets in the comments; checked in tests/layout/drawhost_layout.cpp). On 64-bit the
// pointer fields are pointer-sized and the offsets after them move.
#pragma once

#include <cstddef>
#include <cstdint>

struct ImageFetchRequest;
struct ImageBandRecord;

// Fetch: (request, source_user, address of source_cookie) -> the band, or null.
using ImageFetchBandFunction = ImageBandRecord* (*)(const ImageFetchRequest* request, void* user, void** cookie);
// Release: (band, source_user, source_cookie); the answer is ignored.
using ImageReleaseBandFunction = std::int32_t (*)(ImageBandRecord* band, void* user, void* cookie);

// The source's description of itself. Row numbers are the source's own and count upwards:
// source_last_row is the image's top row. Readers ask for the highest numbers first, so the
// bands come down the image from its top.
struct ImageSourceRecord {
    std::int32_t reserved_0;                // 0
    std::int32_t reserved_4;                // 4
    std::int32_t reserved_8;                // 8
    std::int32_t source_left;               // 12  first column, in device pixels
    std::int32_t source_first_row;          // 16  first row number
    std::int32_t source_right;              // 20  last column
    std::int32_t source_last_row;           // 24  last row number
    ImageFetchBandFunction fetch_band;      // 28
    ImageReleaseBandFunction release_band;  // 32
    std::int32_t source_word;               // 36  copied into the request
    std::uint16_t source_code;              // 40  copied into the request
    std::uint16_t reserved_42;              // 42
    std::int32_t reserved_44;               // 44
    double source_doubles[9];               // 48  copied into the request
    std::uint8_t foreground_red;            // 120 copied into RGB requests
    std::uint8_t unused_121[3];
    std::uint8_t foreground_green;  // 124
    std::uint8_t unused_125[3];
    std::uint8_t foreground_blue;  // 128
    std::uint8_t unused_129[3];
    std::int32_t reserved_132;  // 132
    std::int32_t reserved_136;  // 136
    std::uint8_t transparency;  // 140 1: the image has transparent pixels
    std::uint8_t unused_141[3];
    std::int32_t reserved_144;  // 144
    void* source_user;          // 148 passed to both callbacks
    void* source_cookie;        // 152 its address to fetch_band, its value to release_band
    std::int32_t reserved_156;  // 156
    std::uint8_t band_out;      // 160 1 while a fetch is asked for, 0 before a release
    std::uint8_t unused_161[3];
};

// One band of rows, as the source answers it. Both error fields are 0 for a good band.
struct ImageBandRecord {
    std::uint8_t* band_rows;     // 0   first byte of the band's first row
    std::int32_t band_stride;    // 4   bytes from one row to the next
    std::int32_t reserved_8;     // 8
    std::uint16_t band_error_a;  // 12
    std::uint16_t band_error_b;  // 14
};

// What the reader asks for: the rows numbered area_first_row .. area_last_row. Row numbers
// count upwards, as device y does (source_first_row is the image's bottom row), so the band's
// first row (band_rows) is its top row, number area_last_row, and the rows run down from it.
// Pixel layouts (layout, pixel_bits):
//   index          (1, 8):  one palette index per pixel, the palette in colour_table
//                           (256 entries); `transparent` (uint16) marks transparent pixels
//   RGB            (3, 32): four bytes per pixel: red, green, blue, a top byte (0: the pixel
//                           is transparent); `transparent` holds red, green, blue of a colour
//                           that is transparent too when the source has transparency
//   bitonal bits   (0, 1):  packed bits, most significant bit leftmost, each row padded to
//                           whole 32-bit words; a set bit is `foreground`, colour_table
//                           entry 1
//   bitonal codes  (1, 2):  one byte per pixel: the code of `foreground` or of `background`
//                           (uint16 each), or `transparent` (0) for a transparent pixel;
//                           colour_table has 4 entries
// Rows are padded to multiples of 4 bytes in every layout.
struct ImageFetchRequest {
    static constexpr std::int32_t layout_bits = 0;
    static constexpr std::int32_t layout_index = 1;  // also the bitonal codes
    static constexpr std::int32_t layout_rgb = 3;
    static constexpr std::uint16_t pixel_bits_bitonal = 1;
    static constexpr std::uint16_t pixel_bits_codes = 2;
    static constexpr std::uint16_t pixel_bits_index = 8;
    static constexpr std::uint16_t pixel_bits_rgb = 32;

    std::int32_t area_left;        // 0
    std::int32_t area_first_row;   // 4
    std::int32_t area_right;       // 8
    std::int32_t area_last_row;    // 12
    std::int32_t area2_left;       // 16  the same four values again
    std::int32_t area2_first_row;  // 20
    std::int32_t area2_right;      // 24
    std::int32_t area2_last_row;   // 28
    std::int32_t request_word;     // 32
    std::int32_t layout;           // 36
    std::int32_t reserved_40;      // 40
    std::uint16_t request_code;    // 44
    std::uint16_t pixel_bits;      // 46
    std::uint8_t background[3];    // 48  RGB: red, green, blue; else a uint16 in 48..49
    std::uint8_t unset_51;
    std::uint8_t transparent[3];  // 52  RGB: red, green, blue; else a uint16 in 52..53
    std::uint8_t unset_55;
    std::uint8_t foreground[3];  // 56  RGB: red, green, blue; else a uint16 in 56..57
    std::uint8_t unset_59;
    std::int32_t sequence;       // 60
    std::uint8_t* colour_table;  // 64  entries of 3 bytes: red, green, blue
    std::uint16_t reserved_68;   // 68
    std::uint8_t unset_70[2];
    double factor;              // 72
    double request_doubles[9];  // 80
    std::uint8_t reserved_152;  // 152
    std::uint8_t unset_153[3];
    std::int32_t reserved_156;  // 156
    std::int32_t reserved_160;  // 160
    std::int32_t reserved_164;  // 164
    std::int32_t* clip_points;  // 168 the clip polygon as int32 pairs x, y, or null
    std::int32_t clip_word_a;   // 172
    std::int32_t clip_word_b;   // 176
    std::int32_t reserved_180;  // 180
    std::int32_t reserved_184;  // 184
    std::int32_t reserved_188;  // 188
    std::uint16_t band_count;   // 192
    std::uint16_t band_number;  // 194 from 1

    // The uint16 forms of the three colour fields (little-endian, in their first two bytes).
    static std::uint16_t get_code(const std::uint8_t (&field)[3]) noexcept
    {
        return static_cast<std::uint16_t>(field[0] | (field[1] << 8));
    }
    static void set_code(std::uint8_t (&field)[3], std::uint16_t code) noexcept
    {
        field[0] = static_cast<std::uint8_t>(code & 0xFF);
        field[1] = static_cast<std::uint8_t>(code >> 8);
    }
};

// The band height a reader asks for: as many rows as fit in `band_bytes` (at least one row),
// at most `rows`.
inline std::int32_t kt_band_height(std::int32_t row_bytes, std::int32_t rows, std::int32_t band_bytes = 524288) noexcept
{
    std::int32_t height = row_bytes > 0 ? band_bytes / row_bytes : rows;
    if (height < 1)
        height = 1;
    return height < rows ? height : rows;
}

// The 32-bit offsets of these records are checked, field by field, by the -m32 layout check
// (tests/layout/drawhost_layout.cpp).
