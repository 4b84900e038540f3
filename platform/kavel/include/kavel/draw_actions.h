// The renderer's drawing actions: their numbers in the action table (KT_Renderer_Data) and
// the function type of each. A device puts its own functions into the records it handles;
// the renderer calls the function of an enabled record with the renderer data (the device
// itself) as the first argument. None of them returns a value.
//
// Coordinates are device coordinates (kavel/draw_point.h): y runs upwards.
#pragma once

#include <cstdint>

#include "kavel/draw_point.h"
#include "kavel/renderer_data.h"

class KT_Rendition;
class KT_Shared_Image;
struct KT_Bitonal_Format;

enum KT_Action_Number : int {
    // A strip of triangles: points k, k + 1, k + 2 for k = 0 .. count - 3.
    KT_ACTION_DRAW_DCI_POLYTRIANGLE = 13,
    // One dot in the rendition's colour, or in the given colour word when one is given (its
    // low byte is the palette index for devices that draw indices).
    KT_ACTION_DRAW_DCI_DOT = 87,
    // A shared image whose top-left corner is at a point of floats.
    KT_ACTION_DRAW_DC_IMAGE = 89,
    // A shared image whose top-left corner is at a device point.
    KT_ACTION_DRAW_DCI_IMAGE = 91,
    // Row images between two opposite corners (start, end; either order), `stride` bytes from
    // one row to the next, the first row at `rows`; the first row is the image's top row (the
    // larger y), the rows run down the page from there:
    //   RGB32: four bytes per pixel, byte 0 blue, 1 green, 2 red, 3 a top byte;
    KT_ACTION_DRAW_RGB32_IMAGE = 97,
    //   index8: one palette index per pixel;
    KT_ACTION_DRAW_INDEX8_IMAGE = 101,
    //   bitonal: packed bits in the bitonal format given with them.
    KT_ACTION_DRAW_DCI_BITONAL_IMAGE = 105,
    // Clears the whole drawing buffer.
    KT_ACTION_CLEAR_DRAWING_BUFFER = 114,
};

using KT_Draw_DCI_Polytriangle_Action = void (*)(KT_Renderer_Data* renderer, const KT_Rendition* rendition,
                                                 std::int32_t count, const KT_DCI_Point* points);
using KT_Draw_DCI_Dot_Action = void (*)(KT_Renderer_Data* renderer, const KT_Rendition* rendition,
                                        const KT_DCI_Point* point, const std::uint32_t* color);
using KT_Draw_DC_Image_Action = void (*)(KT_Renderer_Data* renderer, const KT_Rendition* rendition,
                                         const KT_Point* point, const KT_Shared_Image* image);
using KT_Draw_DCI_Image_Action = void (*)(KT_Renderer_Data* renderer, const KT_Rendition* rendition,
                                          const KT_DCI_Point* point, const KT_Shared_Image* image);
using KT_Draw_Row_Image_Action = void (*)(KT_Renderer_Data* renderer, const KT_Rendition* rendition,
                                          const KT_DCI_Point* start, const KT_DCI_Point* end, std::int32_t stride,
                                          const std::uint8_t* rows);
using KT_Draw_RGB32_Image_Action = KT_Draw_Row_Image_Action;
using KT_Draw_Index8_Image_Action = KT_Draw_Row_Image_Action;
using KT_Draw_DCI_Bitonal_Image_Action = void (*)(KT_Renderer_Data* renderer, const KT_Rendition* rendition,
                                                  const KT_DCI_Point* start, const KT_DCI_Point* end,
                                                  std::int32_t stride, const std::uint8_t* rows,
                                                  const KT_Bitonal_Format* format);
using KT_Clear_Drawing_Buffer_Action = void (*)(KT_Renderer_Data* renderer);

// The function of an enabled action record, cast back to the action's own type; null when
// the number is outside the table or its record is not enabled or empty. The caller names
// the type that belongs to the number (the types above).
template <class F>
F kt_enabled_action(const KT_Renderer_Data* renderer, int action) noexcept
{
    if (!renderer)
        return nullptr;
    const KT_Renderer_Action* record = renderer->get_action(action);
    if (!record || !record->enabled || !record->function)
        return nullptr;
    return reinterpret_cast<F>(record->function);
}
