// The colours of the Custom Properties dialog's colour lists: the eight named colour entries,
// the host's 256 index colours, and the mapping between colours and index colour numbers.
//
// Colours are COLORREF values (red in the low byte). The colour items store pure white and pure
// black exchanged: the entry named "White" carries 0x000000 and "Black" carries 0xFFFFFF, while
// the swatches show the true colours.
#pragma once

#include <array>
#include <cstdint>
#include <optional>

using ColorRef = std::uint32_t;

inline constexpr int kNamedColorCount = 8;
inline constexpr int kIndexColorCount = 256;

// A named colour entry: its position in every colour list is its index in kNamedColors.
struct NamedColor {
    unsigned string_id;  // its name in the driver module's string table
    ColorRef item_data;  // what the list entry carries and the item stores
    ColorRef swatch;     // what the swatch shows
};

inline constexpr std::array<NamedColor, kNamedColorCount> kNamedColors = {{
    {3, 0x000000, 0xFFFFFF},   // White
    {4, 0x0000FF, 0x0000FF},   // Red
    {5, 0x00FFFF, 0x00FFFF},   // Yellow
    {6, 0x00FF00, 0x00FF00},   // Green
    {7, 0xFFFF00, 0xFFFF00},   // Cyan
    {8, 0xFF0000, 0xFF0000},   // Blue
    {9, 0xFF00FF, 0xFF00FF},   // Magenta
    {10, 0xFFFFFF, 0x000000},  // Black
}};

// String id of the converted-colour lists' last entry, "Other Colors".
inline constexpr unsigned kOtherColorsStringId = 11;
// Its position in a converted-colour list.
inline constexpr int kOtherColorsPosition = kNamedColorCount;

namespace color_table_detail {

constexpr ColorRef Rgb(int r, int g, int b)
{
    return static_cast<ColorRef>(r) | static_cast<ColorRef>(g) << 8 | static_cast<ColorRef>(b) << 16;
}

constexpr int Channel(double fraction, double shade)
{
    return static_cast<int>(fraction * shade * 255.0);
}

// 24 hues of ten entries each (five shades, full and pale) from entry 10, then six greys.
constexpr std::array<ColorRef, kIndexColorCount> MakeIndexColorTable()
{
    std::array<ColorRef, kIndexColorCount> table{};
    constexpr std::array<ColorRef, 10> kFirst = {0xFFFFFF, 0x0000FF, 0x00FFFF, 0x00FF00, 0xFFFF00,
                                                 0xFF0000, 0xFF00FF, 0x000000, 0xFEFEFE, 0xFDFDFD};
    for (std::size_t i = 0; i < kFirst.size(); ++i) {
        table[i] = kFirst[i];
    }
    constexpr std::array<double, 5> kShades = {1.0, 0.65, 0.5, 0.3, 0.15};
    for (int h = 0; h < 24; ++h) {
        const double f = (h % 4) / 4.0;
        double rgb[3] = {};
        switch (h / 4) {
        case 0:
            rgb[0] = 1;
            rgb[1] = f;
            rgb[2] = 0;
            break;
        case 1:
            rgb[0] = 1 - f;
            rgb[1] = 1;
            rgb[2] = 0;
            break;
        case 2:
            rgb[0] = 0;
            rgb[1] = 1;
            rgb[2] = f;
            break;
        case 3:
            rgb[0] = 0;
            rgb[1] = 1 - f;
            rgb[2] = 1;
            break;
        case 4:
            rgb[0] = f;
            rgb[1] = 0;
            rgb[2] = 1;
            break;
        default:
            rgb[0] = 1;
            rgb[1] = 0;
            rgb[2] = 1 - f;
            break;
        }
        for (int s = 0; s < 5; ++s) {
            for (int k = 0; k < 2; ++k) {
                int c[3] = {};
                for (int i = 0; i < 3; ++i) {
                    const double x = k == 0 ? rgb[i] : 0.5 + 0.5 * rgb[i];
                    c[i] = Channel(x, kShades[static_cast<std::size_t>(s)]);
                }
                // The six full-strength pure colours keep no channel at 0, so that none of
                // them equals a named colour's item data.
                if (h % 4 == 0 && s == 0 && k == 0) {
                    for (int& channel : c) {
                        channel = channel == 0 ? 1 : channel;
                    }
                }
                table[static_cast<std::size_t>(10 + 10 * h + 2 * s + k)] = Rgb(c[0], c[1], c[2]);
            }
        }
    }
    constexpr std::array<ColorRef, 6> kGreys = {0x545454, 0x767676, 0x989898, 0xBABABA, 0xDCDCDC, 0xFCFCFC};
    for (std::size_t i = 0; i < kGreys.size(); ++i) {
        table[250 + i] = kGreys[i];
    }
    return table;
}

}  // namespace color_table_detail

// The host's index colours by index colour number 0-255, all distinct.
inline constexpr std::array<ColorRef, kIndexColorCount> kIndexColorTable = color_table_detail::MakeIndexColorTable();

// The position 0-7 of the named entry that carries `item_data`; nothing for any other colour.
constexpr std::optional<int> NamedColorPosition(ColorRef item_data)
{
    for (int i = 0; i < kNamedColorCount; ++i) {
        if (kNamedColors[static_cast<std::size_t>(i)].item_data == item_data) {
            return i;
        }
    }
    return std::nullopt;
}

// The first index colour number 1-255 whose colour is `color`; nothing when there is none
// (entry 0 is never searched).
constexpr std::optional<int> IndexColorNumber(ColorRef color)
{
    for (int i = 1; i < kIndexColorCount; ++i) {
        if (kIndexColorTable[static_cast<std::size_t>(i)] == color) {
            return i;
        }
    }
    return std::nullopt;
}

// The index colour number of an item colour: the named item data give 0-7 (0x000000 "White"
// gives 0, 0xFFFFFF "Black" gives 7), any other colour its first entry in 1-255, else 0.
constexpr int ColorToIndexNumber(ColorRef color)
{
    if (const auto named = NamedColorPosition(color)) {
        return *named;
    }
    return IndexColorNumber(color).value_or(0);
}

// The own colour a colour list takes for a row colour that is none of the named colours but an
// index colour (entries 1-255); nothing otherwise.
constexpr std::optional<ColorRef> OwnColorOf(ColorRef row_color)
{
    if (NamedColorPosition(row_color) || !IndexColorNumber(row_color)) {
        return std::nullopt;
    }
    return row_color;
}
