// Inside kavel12: what the standard drawing routines know of the device they draw for, and
// the writer that hands runs of pixels to the device's installed actions.
#pragma once

#include <cstdint>
#include <vector>

#include "kavel/draw_actions.h"
#include "kavel/renderer_options.h"

class KT_Rendition;
class KT_Palette;

namespace kavel_draw {

// The device's drawing target: colour system, bitonal format, palette and window (from its
// current renderer options when it is a KT_Device_Data) and its enabled actions.
struct Target {
    KT_Renderer_Data* renderer = nullptr;
    std::int32_t color_system = KT_Renderer_Options::color_system_rgb32;
    std::int32_t bitonal_format = KT_Bitonal_Format::bitonal_set_is_dark;
    const KT_Palette* palette = nullptr;
    // The window, both corners inclusive.
    std::int64_t x_min = 0;
    std::int64_t y_min = 0;
    std::int64_t x_max = 32767;
    std::int64_t y_max = 32767;

    KT_Draw_DCI_Dot_Action dot = nullptr;
    KT_Draw_Index8_Image_Action index8 = nullptr;
    KT_Draw_RGB32_Image_Action rgb32 = nullptr;
    KT_Draw_DCI_Bitonal_Image_Action bitonal = nullptr;

    // The row form the target takes: the action of its colour system when enabled, else any
    // enabled row action, else dots, else none.
    enum class Form { none, index8, rgb32, bitonal, dots };
    Form form = Form::none;

    static Target of(KT_Renderer_Data* renderer);

    // The bitonal format record handed to the bitonal action.
    KT_Bitonal_Format bitonal_record() const noexcept { return KT_Bitonal_Format{bitonal_format, 1}; }
};

// Whether a pixel of colour word `color` (red in bits 16..23) sets a bit in `format`.
inline bool bitonal_bit(std::uint32_t color, std::int32_t format) noexcept
{
    const bool black = (color & 0xFFFFFFu) == 0;
    return format == KT_Bitonal_Format::bitonal_set_is_light ? !black : black;
}

// The palette index nearest to a colour word (squared distance in red, green, blue); 0 for
// an empty palette.
std::uint8_t nearest_index(const KT_Palette* palette, std::uint32_t color);

// Writes runs of one row in one colour (the rendition's) through the target's row form.
class Solid_Writer {
public:
    Solid_Writer(const Target& target, const KT_Rendition* rendition);
    // Pixels x_first..x_last of row y; the caller keeps them inside the window.
    void run(std::int64_t y, std::int64_t x_first, std::int64_t x_last);

private:
    void prepare(std::size_t pixels);

    const Target& m_target;
    const KT_Rendition* m_rendition;
    std::uint32_t m_color;
    std::uint8_t m_index;
    std::vector<std::uint8_t> m_row;
    std::size_t m_prepared;
};

// Writes rows of pixels of varying colour: the caller fills colour words (red in bits
// 16..23, the palette index in bit 0..7 of index_of when the target draws indices) and the
// writer converts and hands runs to the target.
class Color_Writer {
public:
    explicit Color_Writer(const Target& target, const KT_Rendition* rendition);
    // Pixels x_first.. of row y with `count` colours; only pixels whose `keep` flag is set
    // (null: all) are written. `indices` may give the palette index of each pixel for index8
    // targets (null: the nearest palette colour).
    void row(std::int64_t y, std::int64_t x_first, std::int64_t count, const std::uint32_t* colors,
             const std::uint8_t* indices, const std::uint8_t* keep);

private:
    void write_run(std::int64_t y, std::int64_t x_first, std::int64_t count, const std::uint32_t* colors,
                   const std::uint8_t* indices);

    const Target& m_target;
    const KT_Rendition* m_rendition;
    std::vector<std::uint8_t> m_row;
};

// Fills one polygon (nonzero winding, the coverage rule of kavel/standard_draw.h) through the
// renderer's row form, clipped to the rendition's clip contour set when it has one.
void fill_clipped_polygon(KT_Renderer_Data* renderer, const KT_Rendition* rendition, std::int32_t count,
                          const KT_DCI_Point* points);

}  // namespace kavel_draw
