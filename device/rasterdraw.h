// The drawing actions the device installs into the renderer's action table, and the banded
// image routine behind its two shared-image actions. Each action is a free function whose
// first argument is the device itself (the renderer data the host calls it with).
//
// Every action first registers its device as the current one (the printer-data callback of
// the page output writes to it). The actions that draw (dots, triangles, row images) then ask
// the plot status whether the user has cancelled; when so they free the page raster and draw
// nothing, so that the page is not printed.
//
// Drawing coordinates run with y upwards; raster row = m_max_y - y. Nothing is ever written
// outside the page raster: a dot outside it is dropped, a block dot is clamped, the parts of
// images that reach beyond it are clipped.
//
// Errors travel as host exceptions: memory that cannot be had (a work row: KT_Severe_Error 102;
// a tile of the page raster or the clip point array: KT_Error 100), a colour system other
// than 0, 1 and 2 (KT_Severe_Error 102, "Invalid color system or palette depth").
#pragma once

#include <cstddef>
#include <cstdint>

#include "kavel/draw_actions.h"
#include "kavel/draw_point.h"
#include "kavel/image_source.h"
#include "kavel/renderer_data.h"
#include "kavel/renderer_options.h"

class KT_Rendition;
class KT_Shared_Image;

// Action 13: a strip of `count` points; each triangle goes to the host's polygon fill with a
// weight from the resolution, or the whole strip to the host's standard routine when the
// rendition clips or fills with a pattern.
void raster_plotter_draw_dci_polytriangle(KT_Renderer_Data* device, const KT_Rendition* rendition, std::int32_t count,
                                          const KT_DCI_Point* points);
// Action 87 up to 400 dpi: one pixel, in `color` when given (else the rendition's colour).
void raster_plotter_draw_dci_dot(KT_Renderer_Data* device, const KT_Rendition* rendition, const KT_DCI_Point* point,
                                 const std::uint32_t* color);
// Action 87 above 400 dpi: a block of 2 x 2 pixels (up to 600 dpi) or 4 x 4, clamped to the page.
void raster_plotter_draw_over400dpi_dci_dot(KT_Renderer_Data* device, const KT_Rendition* rendition,
                                            const KT_DCI_Point* point, const std::uint32_t* color);
// Action 89: a shared image at a point of floats (truncated toward zero).
void raster_plotter_draw_dc_image(KT_Renderer_Data* device, const KT_Rendition* rendition, const KT_Point* point,
                                  const KT_Shared_Image* image);
// Action 91: a shared image whose top-left corner is at `point`. Banded images (format 8) are
// drawn by raster_plotter_draw_dci_ism_image, every other format by the host's standard routine.
void raster_plotter_draw_dci_image(KT_Renderer_Data* device, const KT_Rendition* rendition, const KT_DCI_Point* point,
                                   const KT_Shared_Image* image);
// Action 101 (colour system 0): rows of 8-bit indices between two opposite corners, with the
// colour substitution of the custom data.
void raster_plotter_draw_index8_image(KT_Renderer_Data* device, const KT_Rendition* rendition,
                                      const KT_DCI_Point* start, const KT_DCI_Point* end, std::int32_t stride,
                                      const std::uint8_t* rows);
// Action 97 (colour system 1): rows of 32-bit host colours (blue, green, red, top byte), with
// the colour substitution; a positive stride sets the pixels per row (stride / 4).
void raster_plotter_draw_rgb32_image(KT_Renderer_Data* device, const KT_Rendition* rendition, const KT_DCI_Point* start,
                                     const KT_DCI_Point* end, std::int32_t stride, const std::uint8_t* rows);
// Action 105 (colour system 2): bitonal rows, copied as they come when their format is the
// device's; any other format goes to the host's standard routine.
void raster_plotter_draw_dci_bitonal_image(KT_Renderer_Data* device, const KT_Rendition* rendition,
                                           const KT_DCI_Point* start, const KT_DCI_Point* end, std::int32_t stride,
                                           const std::uint8_t* rows, const KT_Bitonal_Format* format);
// Action 114: every pixel of the page raster back to the zero pixel (blank).
void raster_plotter_clear_drawing_buffer(KT_Renderer_Data* device);

// The banded image: fetches the rows of `source` band by band (at most 524,288 bytes each,
// the highest row numbers first, one band out at a time) and writes them with the image's
// top-left corner at `point`. The clip point array handed to the source in each request is
// owned by this routine: it stays valid until the last band has been released and is freed
// here, once; the source must not free it.
void raster_plotter_draw_dci_ism_image(KT_Renderer_Data* device, const KT_Rendition* rendition,
                                       const KT_DCI_Point* point, ImageSourceRecord* source);

// Bytes of a clip point array of `point_count` points (two int32 each). False when that size
// does not fit the 32-bit host's sizes (the request then cannot carry the array).
bool ClipPointArrayBytes(std::size_t point_count, std::size_t& bytes) noexcept;
