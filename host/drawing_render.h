// Drawing a drawing file's display list through a device, as the host's renderer does: the
// millimetres become device pixels at the device's resolution, widths and circles are
// tessellated, PNG pictures become shared images of the form the element asks for, and
// everything goes through KT_Host_Renderer to the device's installed actions.
#pragma once

#include <cstdint>
#include <stdexcept>

#include "drawing_file.h"
#include "kavel/palette.h"

class KT_Host_Renderer;

namespace kavel {

class DrawingRenderError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

struct RenderTarget {
    double dpi = 360.0;             // device pixels per inch
    std::int32_t color_system = 1;  // the device's colour system (0 index, 1 RGB, 2 bitonal)
    KT_Palette palette;             // the device palette: nearest entries for colour system 0
};

// Draws every element in order. Throws DrawingRenderError (naming the drawing file and the
// element) for what only the device can tell: a palette index the device palette lacks, an
// image too large for memory at this resolution. Exceptions of the device's actions pass.
// `cancelled`, when given, is asked between elements; drawing stops when it answers true.
void render_drawing(const Drawing& drawing, KT_Host_Renderer& renderer, const RenderTarget& target,
                    bool (*cancelled)() = nullptr);

// The host colour word (red in bits 16..23) and the palette index for a colour on the target.
struct ResolvedColor {
    std::uint32_t word;
    std::uint8_t index;
};
// Throws DrawingRenderError (with `where` in front) for a palette index beyond the palette.
ResolvedColor resolve_color(const DrawingColor& color, const RenderTarget& target, const std::string& where);

// Segments of a full circle of `radius_px` pixels so that no chord strays more than a quarter
// pixel from the circle.
int circle_segments(double radius_px);

}  // namespace kavel
