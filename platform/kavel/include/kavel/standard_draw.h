// The host renderer's standard drawing routines. A device calls them for what it hands back
// to the host (a clipped strip of triangles, an image format it does not draw itself); the
// host renderer calls them where a device installed no action.
//
// They draw through the device's own installed actions, as the host renderer does:
//   - filled areas become runs of pixels, one row at a time, each run handed to the row-image
//     action of the device's colour system (101 index8 with the rendition's colour index,
//     97 RGB32 with the rendition's colour, 105 bitonal in the device's bitonal format), or to
//     the dot action (87) one pixel at a time when the device installed no row-image action;
//   - images are converted to the form of that row-image action (or drawn as dots).
// The device's colour system, bitonal format, palette and drawing window come from its
// current renderer options when the renderer data is a KT_Device_Data; otherwise colour
// system 1 (RGB32), bitonal format 3 and the window 0..32767 in x and y are assumed.
// Nothing is drawn outside the window.
//
// Pixel coverage of a filled polygon: pixel (x, y) is covered when its point lies inside the
// polygon by the nonzero winding rule, where a point on an edge belongs to the polygon when
// the edge is a left edge or a top edge (top-left rule in device coordinates, y upwards). So
// polygons that share an edge never both cover a pixel of it and leave no gap between them;
// a polygon of no area covers nothing. The computation is exact (integer arithmetic).
#pragma once

#include <cstdint>

#include "kavel/draw_actions.h"
#include "kavel/draw_point.h"

class KT_Rendition;
class KT_Shared_Image;
struct KT_Bitonal_Format;

// Fills the polygon of `count` points (closed: the last joins the first) in the rendition's
// colour. The last four arguments are the caller's hints: `fill_kind` (1: a solid fill),
// `weight` (the pen weight in device pixels), `wide` (the polygon is wider than high) and
// `outline`. This renderer covers pixels by the rule above alone and fills solidly for every
// hint. The rendition's clip contour set is not looked at here (see
// KD_Standard_Draw_DCI_Polytriangle).
KV_API void KD_Fill_2DI_Polygon(KT_Renderer_Data* renderer, const KT_Rendition* rendition, std::int32_t count,
                                const KT_DCI_Point* points, std::int32_t fill_kind, std::int32_t weight, bool wide,
                                bool outline);

// Fills the strip of triangles (points k, k + 1, k + 2 for k = 0 .. count - 3) with the
// coverage rule above; each pixel is covered once even where triangles of the strip overlap.
// With a clip contour set on the rendition only the pixels whose points the set contains
// (KT_Contour_Set_Data::point_inside) are drawn.
KV_API void KD_Standard_Draw_DCI_Polytriangle(KT_Renderer_Data* renderer, const KT_Rendition* rendition,
                                              std::int32_t count, const KT_DCI_Point* points);

// Draws a shared image of any format with its top-left corner at `point`: banded images are
// fetched band by band (in the layout of the device's colour system, one band out at a time,
// each released before the next fetch) and every band is drawn as it arrives; the other
// formats are converted. Transparent pixels are left alone. With a clip contour set only the
// pixels inside it are drawn.
KV_API void KD_Standard_Draw_DCI_Image(KT_Renderer_Data* renderer, const KT_Rendition* rendition,
                                       const KT_DCI_Point* point, const KT_Shared_Image* image);

// Draws bitonal rows of any bitonal format (the arguments of action 105): converted to the
// device's own bitonal format for its bitonal action, or to its other row form.
KV_API void KD_Standard_Draw_DCI_Bitonal_Image(KT_Renderer_Data* renderer, const KT_Rendition* rendition,
                                               const KT_DCI_Point* start, const KT_DCI_Point* end, std::int32_t stride,
                                               const std::uint8_t* rows, const KT_Bitonal_Format* format);
