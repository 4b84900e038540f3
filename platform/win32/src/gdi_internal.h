// What the drawing sources share: GDI objects (bitmaps, brushes, pens, palettes) behind their
// handles, pixel surfaces, colour resolution on the screen, and the text engine.
#pragma once

#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "win32/gdi.h"
#include "win32/window.h"

namespace kvwin::gdi {

// 0x00RRGGBB pixels, top row first.
struct Surface {
    int width = 0;
    int height = 0;
    std::vector<std::uint32_t> pixels;

    Surface(int w, int h, std::uint32_t fill)
        : width(w), height(h), pixels(static_cast<std::size_t>(w) * static_cast<std::size_t>(h), fill)
    {
    }
    std::uint32_t* at(int x, int y)
    {
        return &pixels[static_cast<std::size_t>(y) * static_cast<std::size_t>(width) + static_cast<std::size_t>(x)];
    }
};

enum class Kind { bitmap, brush, pen, palette };

struct Object {
    Kind kind = Kind::brush;
    bool stock = false;
    COLORREF color = 0;  // brush, pen
    bool null = false;   // NULL_BRUSH, NULL_PEN
    int pen_style = PS_SOLID;
    int pen_width = 1;
    std::shared_ptr<Surface> surface;   // bitmap
    int bits_per_pixel = 32;            // bitmap, as made
    std::vector<PALETTEENTRY> entries;  // palette
    HDC selected_in = nullptr;          // bitmap: the memory DC that holds it
    int selections = 0;                 // DCs that hold it now
};

// The object table: handles are never reused while the process runs.
HGDIOBJ add_object(std::shared_ptr<Object> object);
std::shared_ptr<Object> find_object(HGDIOBJ handle);
std::mutex& object_lock();

// A 0x00BBGGRR colour word as a 0x00RRGGBB pixel and back.
constexpr std::uint32_t to_pixel(COLORREF c)
{
    return ((c & 0xFFu) << 16) | (c & 0xFF00u) | ((c >> 16) & 0xFFu);
}
constexpr COLORREF to_colorref(std::uint32_t p)
{
    return ((p & 0xFFu) << 16) | (p & 0xFF00u) | ((p >> 16) & 0xFFu);
}

// True for a DC handle that is alive.
bool is_dc(HDC dc);

// Text of a DC in the bold face (captions).
void set_bold(HDC dc, bool bold);

// Where a window lies on its top-level window: the window rectangle and the client area, in
// the top-level window's coordinates, and what of it its ancestors let show.
struct Clip;
struct Placement;
bool placement(HWND window, Placement& p);

// The stock palette (the 20 static colours).
HPALETTE default_palette();
// The colour a DC with this palette shows for a colour word (0x00BBGGRR).
COLORREF shown_color(COLORREF color, HPALETTE palette);
// Realises a palette on the screen; answers the entries newly placed in the system palette.
UINT realize(HPALETTE palette, bool background);

// Text: the font of a DC resolved to pixel metrics.
struct FontMetrics {
    int height = 13;      // the template's character height
    int average = 6;      // the template's average character width
    int pixel_size = 10;  // the sans font's em in pixels
    int ascent = 10;      // from the top of the cell to the baseline
    bool bold = false;
};
FontMetrics metrics_of(HFONT font);
// The advance of each character in pixels.
int text_width(const FontMetrics& font, std::u16string_view text);
struct Clip {
    int left, top, right, bottom;
};
struct Placement {
    HWND top = nullptr;
    RECT window{};
    RECT client{};
    Clip visible{};
};
// Draws text with its cell's top left at (x, y) on the surface, anti-aliased, within clip.
// false when no font could be loaded (the reason is in kvwin::font_error()).
bool draw_text(Surface& surface, const Clip& clip, int x, int y, const FontMetrics& font, std::u16string_view text,
               std::uint32_t rgb);

}  // namespace kvwin::gdi
