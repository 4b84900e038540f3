// Bitmaps from resources, decoded once into 32-bit pixels.
#include <cstring>
#include <memory>
#include <vector>

#include "gdi_internal.h"
#include "win32/resource.h"
#include "win32/system.h"

namespace {

// Copies four bytes in host byte order through memcpy, so p need not be aligned; the two-byte
// reader below works the same way.
std::uint32_t u32(const std::uint8_t* p)
{
    std::uint32_t v = 0;
    std::memcpy(&v, p, 4);
    return v;
}
std::uint16_t u16(const std::uint8_t* p)
{
    std::uint16_t v = 0;
    std::memcpy(&v, p, 2);
    return v;
}

// These are the only values of the header's compression field that decode_dib accepts; any other
// value makes it return null.
constexpr std::uint32_t kRgb = 0;
constexpr std::uint32_t kRle8 = 1;
// Each side above this is refused, which also keeps the pixel indexes computed in put well inside
// long long.
constexpr int kMaxSide = 16384;

// A packed DIB: BITMAPINFOHEADER (or the older BITMAPCOREHEADER), colour table, pixels.
std::shared_ptr<kvwin::gdi::Object> decode_dib(const std::uint8_t* data, std::size_t size)
{
    // Twelve bytes is the size of the smaller header layout, so no shorter buffer can hold one.
    if (size < 12) {
        return nullptr;
    }
    const std::uint32_t header = u32(data);
    long long width = 0, height = 0;
    int bpp = 0;
    std::uint32_t compression = kRgb;
    std::uint32_t colors_used = 0;
    std::size_t entry_size = 4;
    // A header size of 12 selects the older layout: unsigned 16-bit sides, three-byte palette
    // entries, and no compression or colour count.
    if (header == 12) {
        width = u16(data + 4);
        height = u16(data + 6);
        bpp = u16(data + 10);
        entry_size = 3;
    } else if (header >= 40 && header <= size) {
        width = static_cast<std::int32_t>(u32(data + 4));
        height = static_cast<std::int32_t>(u32(data + 8));
        bpp = u16(data + 14);
        compression = u32(data + 16);
        colors_used = u32(data + 32);
    } else {
        return nullptr;
    }
    // A negative height means rows are stored top first; for example, -32 gives 32 rows, and file
    // row 0 lands on y 0.
    const bool top_down = height < 0;
    if (top_down) {
        height = -height;
    }
    if (width <= 0 || height <= 0 || width > kMaxSide || height > kMaxSide) {
        return nullptr;
    }
    if (!(bpp == 1 || bpp == 4 || bpp == 8 || bpp == 24 || bpp == 32)) {
        return nullptr;
    }
    // RLE8 is taken only for 8 bits per pixel and bottom-up rows.
    if (!(compression == kRgb || (compression == kRle8 && bpp == 8 && !top_down))) {
        return nullptr;
    }
    std::size_t palette_count = 0;
    if (bpp <= 8) {
        // A colour count of zero means a full table: 8 bits give 256 entries. A count above 1 <<
        // bpp is refused.
        palette_count = colors_used != 0 ? colors_used : (1u << bpp);
        if (palette_count > (1u << bpp)) {
            return nullptr;
        }
    }
    const std::size_t palette_at = header;
    // With a 40-byte header and 16 four-byte entries, the pixels start at byte 104.
    const std::size_t bits_at = palette_at + palette_count * entry_size;
    if (bits_at > size) {
        return nullptr;
    }
    // The table always has 1 << bpp slots, so every index a pixel can hold is in range; slots past
    // palette_count stay 0. At 24 and 32 bits it holds one unused slot.
    std::vector<std::uint32_t> palette(std::size_t{1} << (bpp <= 8 ? bpp : 0), 0);
    for (std::size_t i = 0; i < palette_count; ++i) {
        const std::uint8_t* e = data + palette_at + i * entry_size;
        // Entries are stored blue, green, red and packed with red in bits 16 to 23.
        palette[i] = (static_cast<std::uint32_t>(e[2]) << 16) | (static_cast<std::uint32_t>(e[1]) << 8) | e[0];
    }

    auto bitmap = std::make_shared<kvwin::gdi::Object>();
    bitmap->kind = kvwin::gdi::Kind::bitmap;
    bitmap->bits_per_pixel = bpp;
    bitmap->surface = std::make_shared<kvwin::gdi::Surface>(static_cast<int>(width), static_cast<int>(height), 0);
    // Bottom-up file row 0 maps to y = height - 1. Coordinates outside the surface are dropped, so
    // overlong RLE runs and deltas write nothing.
    const auto put = [&](long long x, long long file_row, std::uint32_t rgb) {
        const long long y = top_down ? file_row : height - 1 - file_row;
        if (x >= 0 && x < width && y >= 0 && y < height) {
            bitmap->surface->pixels[static_cast<std::size_t>(y * width + x)] = rgb;
        }
    };
    const std::uint8_t* bits = data + bits_at;
    const std::size_t available = size - bits_at;

    if (compression == kRle8) {
        std::size_t p = 0;
        long long x = 0, row = 0;
        // Each step reads a count and value pair. A nonzero count repeats palette[value]. A zero
        // count is an escape: 0 ends the line, 1 ends the bitmap, 2 is a delta, and 3 or more is a
        // literal run.
        while (p + 1 < available && row < height) {
            const std::uint8_t count = bits[p], value = bits[p + 1];
            p += 2;
            if (count > 0) {
                for (int i = 0; i < count; ++i)
                    put(x++, row, palette[value]);
            } else if (value == 0) {
                x = 0;
                ++row;
            } else if (value == 1) {
                break;
            } else if (value == 2) {
                // A delta needs two more bytes, its x and row steps.
                if (p + 1 >= available)
                    break;
                x += bits[p];
                row += bits[p + 1];
                p += 2;
            } else {
                // The literal bytes must all be present, and runs are padded to an even length, so
                // a run of 3 uses 4 bytes.
                if (p + value > available)
                    return nullptr;
                for (int i = 0; i < value; ++i)
                    put(x++, row, palette[bits[p + static_cast<std::size_t>(i)]]);
                p += value + (value & 1);
            }
        }
        return bitmap;
    }

    // Rows are padded to a multiple of four bytes: width 10 at 24 bits gives (240 + 31) / 32 * 4 =
    // 32 bytes.
    const std::size_t stride = ((static_cast<std::size_t>(width) * static_cast<std::size_t>(bpp) + 31) / 32) * 4;
    if (stride * static_cast<std::size_t>(height) > available) {
        return nullptr;
    }
    for (long long row = 0; row < height; ++row) {
        const std::uint8_t* line = bits + static_cast<std::size_t>(row) * stride;
        for (long long x = 0; x < width; ++x) {
            std::uint32_t rgb = 0;
            const auto ux = static_cast<std::size_t>(x);
            switch (bpp) {
            // The high bit comes first, so x 9 reads byte 1, bit 6.
            case 1: rgb = palette[(line[ux / 8] >> (7 - ux % 8)) & 1]; break;
            // An even x takes the high nibble.
            case 4: rgb = palette[(line[ux / 2] >> (ux % 2 == 0 ? 4 : 0)) & 15]; break;
            case 8: rgb = palette[line[ux]]; break;
            case 24: {
                const std::uint8_t* q = line + ux * 3;
                rgb = (static_cast<std::uint32_t>(q[2]) << 16) | (static_cast<std::uint32_t>(q[1]) << 8) | q[0];
                break;
            }
            // Only 32 bits reach here; the fourth byte of each pixel is ignored.
            default: {
                const std::uint8_t* q = line + ux * 4;
                rgb = (static_cast<std::uint32_t>(q[2]) << 16) | (static_cast<std::uint32_t>(q[1]) << 8) | q[0];
                break;
            }
            }
            put(x, row, rgb);
        }
    }
    return bitmap;
}

}  // namespace

// A missing resource returns null without setting an error here; data that fails to decode sets
// ERROR_INVALID_DATA.
HBITMAP LoadBitmapW(HINSTANCE instance, LPCWSTR name)
{
    HRSRC found = FindResourceW(instance, name, RT_BITMAP);
    if (found == nullptr) {
        return nullptr;
    }
    const auto* data = static_cast<const std::uint8_t*>(LockResource(LoadResource(instance, found)));
    const DWORD size = SizeofResource(instance, found);
    auto bitmap = data != nullptr ? decode_dib(data, size) : nullptr;
    if (!bitmap) {
        SetLastError(ERROR_INVALID_DATA);
        return nullptr;
    }
    return reinterpret_cast<HBITMAP>(kvwin::gdi::add_object(std::move(bitmap)));
}
