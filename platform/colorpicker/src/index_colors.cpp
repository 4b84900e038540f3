// The host's index colours: eight named colours, two near-whites, 24 hues in five shades at
// full and pale strength, and six greys.
#include "index_colors.h"

namespace colorpicker {

namespace {

constexpr COLORREF rgb(int r, int g, int b)
{
    return static_cast<COLORREF>(r) | (static_cast<COLORREF>(g) << 8) | (static_cast<COLORREF>(b) << 16);
}

// The hue's (red, green, blue) fractions in quarters: h 0-3 red to yellow, 4-7 to green,
// 8-11 to cyan, 12-15 to blue, 16-19 to magenta, 20-23 back towards red.
constexpr std::array<int, 3> hue_quarters(int h)
{
    const int f = h % 4;
    switch (h / 4) {
    case 0: return {4, f, 0};
    case 1: return {4 - f, 4, 0};
    case 2: return {0, 4, f};
    case 3: return {0, 4 - f, 4};
    case 4: return {f, 0, 4};
    default: return {4, 0, 4 - f};
    }
}

constexpr std::array<COLORREF, kIndexColorCount> make_table()
{
    std::array<COLORREF, kIndexColorCount> t{};
    constexpr COLORREF named[10] = {0xFFFFFF, 0x0000FF, 0x00FFFF, 0x00FF00, 0xFFFF00,
                                    0xFF0000, 0xFF00FF, 0x000000, 0xFEFEFE, 0xFDFDFD};
    for (int i = 0; i < 10; ++i) {
        t[static_cast<std::size_t>(i)] = named[i];
    }
    // Shade factors 1.0, 0.65, 0.5, 0.3, 0.15 in hundredths; channels rounded down.
    constexpr int shades[5] = {100, 65, 50, 30, 15};
    for (int h = 0; h < 24; ++h) {
        const auto q = hue_quarters(h);
        for (int s = 0; s < 5; ++s) {
            for (int k = 0; k < 2; ++k) {
                int channel[3] = {};
                for (int c = 0; c < 3; ++c) {
                    // x = q/4 (full) or 1/2 + q/8 (pale); value = x * shade * 255, rounded down.
                    const int x_in_eighths =
                        k == 0 ? 2 * q[static_cast<std::size_t>(c)] : 4 + q[static_cast<std::size_t>(c)];
                    channel[c] = x_in_eighths * shades[s] * 255 / 800;
                    if (k == 0 && s == 0 && h % 4 == 0 && channel[c] == 0) {
                        channel[c] = 1;  // the full-strength pure colours keep no zero channel
                    }
                }
                t[static_cast<std::size_t>(10 + 10 * h + 2 * s + k)] = rgb(channel[0], channel[1], channel[2]);
            }
        }
    }
    constexpr COLORREF greys[6] = {0x545454, 0x767676, 0x989898, 0xBABABA, 0xDCDCDC, 0xFCFCFC};
    for (int i = 0; i < 6; ++i) {
        t[static_cast<std::size_t>(250 + i)] = greys[i];
    }
    return t;
}

constexpr std::array<COLORREF, kIndexColorCount> kTable = make_table();

}  // namespace

const std::array<COLORREF, kIndexColorCount>& index_colors()
{
    return kTable;
}

}  // namespace colorpicker
