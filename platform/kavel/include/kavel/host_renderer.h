// KT_Host_Renderer: draws a display list through a device's action table, as the host's
// renderer does. Coordinates are device pixels, y upwards. Every primitive goes to the
// device's enabled action for it; where the device installed none, the standard routine of
// kavel/standard_draw.h draws it (again through the device's other actions).
//
//   clear()            action 114
//   dot()              action 87
//   triangle_strip()   action 13 (standard: KD_Standard_Draw_DCI_Polytriangle)
//   polygon()          cut into triangles, each handed to action 13 as a strip of 3 points
//   line(), polyline() each segment a strip of 4 points (two triangles) for action 13
//   image()            action 91 (standard: KD_Standard_Draw_DCI_Image)
//   row_image()        action 101, 97 or 105 by the image's format
// See kavel/README.md for the rules of lines and polygons.
#pragma once

#include <cstdint>
#include <vector>

#include "kavel/draw_actions.h"
#include "kavel/draw_point.h"

class KT_Rendition;
class KT_Shared_Image;

class KV_API KT_Host_Renderer {
public:
    // Draws through `renderer`'s action table; the renderer data is not owned.
    explicit KT_Host_Renderer(KT_Renderer_Data* renderer) noexcept : m_renderer(renderer) {}

    KT_Renderer_Data* get_renderer() const noexcept { return m_renderer; }

    void clear();
    // One dot in the rendition's colour, or in `color` when given.
    void dot(const KT_Rendition& rendition, const KT_DCI_Point& point, const std::uint32_t* color = nullptr);
    void triangle_strip(const KT_Rendition& rendition, const KT_DCI_Point* points, std::int32_t count);
    // A filled polygon (closed). A simple polygon is cut into triangles; a self-crossing
    // polygon is filled whole (nonzero winding rule, clipped to the rendition's clip).
    void polygon(const KT_Rendition& rendition, const KT_DCI_Point* points, std::int32_t count);
    // A line `width` pixels wide between two points (rounded to whole pixels), at least one
    // pixel wide.
    void line(const KT_Rendition& rendition, double x0, double y0, double x1, double y1, double width);
    // Consecutive lines through `count` points of x, y pairs.
    void polyline(const KT_Rendition& rendition, const double* xy, std::int32_t count, double width);
    // A shared image with its top-left corner at `top_left`.
    void image(const KT_Rendition& rendition, const KT_DCI_Point& top_left, const KT_Shared_Image& image);
    // The rows of an index8, RGB32 or bitonal image handed to the device's row-image action of
    // the image's own format (101, 97 or 105, with the image's bitonal format), cut to the
    // window first so that the action gets only rows and columns inside it. Index8 indices go
    // unchanged: they are the device palette's. Without that action, or for a banded image,
    // as image().
    void row_image(const KT_Rendition& rendition, const KT_DCI_Point& top_left, const KT_Shared_Image& image);

    // The points of the strip that line() hands to action 13 (4 points), for callers that
    // batch lines themselves.
    static void line_strip(double x0, double y0, double x1, double y1, double width, KT_DCI_Point strip[4]) noexcept;
    // Cuts a simple polygon into triangles (3 points each, appended to `triangles`); false
    // when the polygon is not simple (nothing appended then).
    static bool triangulate(const KT_DCI_Point* points, std::int32_t count, std::vector<KT_DCI_Point>& triangles);

private:
    KT_Renderer_Data* m_renderer;
};
