// Inside kavel12: pixel conversions shared by the image sources and the standard image
// routines.
#pragma once

#include <cstdint>

namespace kavel_draw {

// Luminance 0..255 of a colour word (red in bits 16..23).
inline int luminance(std::uint32_t color) noexcept
{
    const int r = static_cast<int>((color >> 16) & 0xFF);
    const int g = static_cast<int>((color >> 8) & 0xFF);
    const int b = static_cast<int>(color & 0xFF);
    return (30 * r + 59 * g + 11 * b) / 100;
}

// Whether a colour counts as dark when an image is reduced to two colours.
inline bool is_dark(std::uint32_t color) noexcept
{
    return luminance(color) < 128;
}

// Bit i of a row packed most significant bit first.
inline bool row_bit(const std::uint8_t* row, std::int64_t i) noexcept
{
    return (row[i / 8] >> (7 - i % 8)) & 1;
}

// The entry from first..count-1, leaving out `skip` (-1: none), whose colour word `color_of(i)`
// is nearest to `color` (squared distance in red, green, blue; the first of equals). `first`
// when there is none.
template <class Color_Of>
int nearest_color(int first, int count, int skip, std::uint32_t color, Color_Of&& color_of) noexcept
{
    const auto channel = [](std::uint32_t word, int shift) { return static_cast<int>((word >> shift) & 0xFF); };
    int best = first;
    int best_distance = 1 << 30;
    for (int i = first; i < count; ++i) {
        if (i == skip)
            continue;
        const std::uint32_t c = color_of(i);
        const int dr = channel(c, 16) - channel(color, 16);
        const int dg = channel(c, 8) - channel(color, 8);
        const int db = channel(c, 0) - channel(color, 0);
        const int distance = dr * dr + dg * dg + db * db;
        if (distance < best_distance) {
            best_distance = distance;
            best = i;
            if (distance == 0)
                break;
        }
    }
    return best;
}

// The entry of a table of 3-byte entries (red, green, blue) nearest to a colour word, from
// the entries first..count-1, leaving out `skip` (-1: none).
inline int nearest_entry(const std::uint8_t* table, int count, std::uint32_t color, int skip, int first = 0) noexcept
{
    return nearest_color(first, count, skip, color, [table](int i) {
        return (std::uint32_t{table[i * 3]} << 16) | (std::uint32_t{table[i * 3 + 1]} << 8) | table[i * 3 + 2];
    });
}

}  // namespace kavel_draw
