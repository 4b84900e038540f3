// Drawing: bitmaps, device contexts, brushes, pens, text and palettes.
//
// A device context draws onto a 32-bit pixel surface: a window's DC onto the surface of its
// top-level window (origin and clip at the window), a memory DC onto the bitmap selected into
// it. Every operation is also recorded (kvwin::dc_records), so tests can ask which colour a
// swatch had, whether text was grey, where a focus rectangle went. Text is drawn anti-aliased
// through FreeType with a sans font; its metrics (extents, heights) follow the selected font's
// template metrics. The screen's colour depth is a setting (kvwin::set_display_bits): an 8-bit
// palette screen with a 256-entry system palette, or a true-colour screen.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "win32/types.h"
#include "win32/window.h"  // RECT, POINT, HWND

// Every GDI object handle converts to HGDIOBJ, as any handle does to the HGDIOBJ of Windows;
// the way back is a cast.
struct HGDIOBJ__ {};
struct HBITMAP__ : HGDIOBJ__ {};
struct HBRUSH__ : HGDIOBJ__ {};
struct HFONT__ : HGDIOBJ__ {};
struct HPALETTE__ : HGDIOBJ__ {};
struct HPEN__ : HGDIOBJ__ {};
using HPEN = HPEN__*;

struct BITMAP {
    LONG bmType;
    LONG bmWidth;
    LONG bmHeight;
    LONG bmWidthBytes;
    WORD bmPlanes;
    WORD bmBitsPixel;
    LPVOID bmBits;
};

struct SIZE {
    LONG cx;
    LONG cy;
};
using LPSIZE = SIZE*;

struct PALETTEENTRY {
    BYTE peRed;
    BYTE peGreen;
    BYTE peBlue;
    BYTE peFlags;
};
using LPPALETTEENTRY = PALETTEENTRY*;

struct LOGPALETTE {
    WORD palVersion;
    WORD palNumEntries;
    PALETTEENTRY palPalEntry[1];
};
using LPLOGPALETTE = LOGPALETTE*;

struct TEXTMETRICW {
    LONG tmHeight;
    LONG tmAscent;
    LONG tmDescent;
    LONG tmInternalLeading;
    LONG tmExternalLeading;
    LONG tmAveCharWidth;
    LONG tmMaxCharWidth;
    LONG tmWeight;
    LONG tmOverhang;
    LONG tmDigitizedAspectX;
    LONG tmDigitizedAspectY;
    WCHAR tmFirstChar;
    WCHAR tmLastChar;
    WCHAR tmDefaultChar;
    WCHAR tmBreakChar;
    BYTE tmItalic;
    BYTE tmUnderlined;
    BYTE tmStruckOut;
    BYTE tmPitchAndFamily;
    BYTE tmCharSet;
};

// Palette entry flags.
#define PC_RESERVED 0x01
#define PC_EXPLICIT 0x02
#define PC_NOCOLLAPSE 0x04

// Colour words: 0x00BBGGRR; 0x01 in the high byte names a palette index, 0x02 a
// palette-relative colour (the nearest entry of the selected palette on a palette screen).
#define PALETTERGB(r, g, b) (0x02000000u | RGB(r, g, b))
#define PALETTEINDEX(i) (static_cast<COLORREF>(0x01000000u | static_cast<WORD>(i)))
#define CLR_INVALID 0xFFFFFFFFu
#define GDI_ERROR 0xFFFFFFFFu
#define HGDI_ERROR (reinterpret_cast<HGDIOBJ>(static_cast<LONG_PTR>(-1)))

// Background modes.
#define TRANSPARENT 1
#define OPAQUE 2

// ExtTextOutW options.
#define ETO_OPAQUE 0x0002u
#define ETO_CLIPPED 0x0004u

// DrawTextW formats.
#define DT_TOP 0x00000000u
#define DT_LEFT 0x00000000u
#define DT_CENTER 0x00000001u
#define DT_RIGHT 0x00000002u
#define DT_VCENTER 0x00000004u
#define DT_BOTTOM 0x00000008u
#define DT_WORDBREAK 0x00000010u
#define DT_SINGLELINE 0x00000020u
#define DT_EXPANDTABS 0x00000040u
#define DT_NOCLIP 0x00000100u
#define DT_CALCRECT 0x00000400u
#define DT_NOPREFIX 0x00000800u
#define DT_END_ELLIPSIS 0x00008000u

// Stock objects.
#define WHITE_BRUSH 0
#define LTGRAY_BRUSH 1
#define GRAY_BRUSH 2
#define DKGRAY_BRUSH 3
#define BLACK_BRUSH 4
#define NULL_BRUSH 5
#define HOLLOW_BRUSH NULL_BRUSH
#define WHITE_PEN 6
#define BLACK_PEN 7
#define NULL_PEN 8
#define SYSTEM_FONT 13
#define DEFAULT_PALETTE 15
#define DEFAULT_GUI_FONT 17
#define DC_BRUSH 18
#define DC_PEN 19

// Pen styles.
#define PS_SOLID 0
#define PS_DOT 2
#define PS_NULL 5

// System colours.
#define COLOR_SCROLLBAR 0
#define COLOR_BACKGROUND 1
#define COLOR_ACTIVECAPTION 2
#define COLOR_INACTIVECAPTION 3
#define COLOR_MENU 4
#define COLOR_WINDOW 5
#define COLOR_WINDOWFRAME 6
#define COLOR_MENUTEXT 7
#define COLOR_WINDOWTEXT 8
#define COLOR_CAPTIONTEXT 9
#define COLOR_ACTIVEBORDER 10
#define COLOR_INACTIVEBORDER 11
#define COLOR_APPWORKSPACE 12
#define COLOR_HIGHLIGHT 13
#define COLOR_HIGHLIGHTTEXT 14
#define COLOR_BTNFACE 15
#define COLOR_BTNSHADOW 16
#define COLOR_GRAYTEXT 17
#define COLOR_BTNTEXT 18
#define COLOR_INACTIVECAPTIONTEXT 19
#define COLOR_BTNHIGHLIGHT 20
#define COLOR_3DDKSHADOW 21
#define COLOR_3DLIGHT 22
#define COLOR_INFOTEXT 23
#define COLOR_INFOBK 24
#define COLOR_3DFACE COLOR_BTNFACE
#define COLOR_3DSHADOW COLOR_BTNSHADOW
#define COLOR_3DHIGHLIGHT COLOR_BTNHIGHLIGHT

// GetDeviceCaps indexes and answers.
#define HORZRES 8
#define VERTRES 10
#define BITSPIXEL 12
#define PLANES 14
#define NUMCOLORS 24
#define RASTERCAPS 38
#define LOGPIXELSX 88
#define LOGPIXELSY 90
#define SIZEPALETTE 104
#define NUMRESERVED 106
#define COLORRES 108
#define RC_BITBLT 0x0001
#define RC_PALETTE 0x0100
#define RC_DI_BITMAP 0x0080
#define RC_STRETCHBLT 0x0800

// Raster operations.
#define SRCCOPY 0x00CC0020u

// Bitmaps --------------------------------------------------------------------------------

// A bitmap resource (RT_BITMAP) of a module: uncompressed 1, 4, 8, 24 and 32 bits per pixel
// and 8-bit run-length encoded. Null when missing or malformed.
KV_API HBITMAP LoadBitmapW(HINSTANCE instance, LPCWSTR name);
// A bitmap of the screen's format (32-bit pixels), black; a null or zero-sized request
// answers null. Select it into a memory DC to draw on it.
KV_API HBITMAP CreateCompatibleBitmap(HDC dc, int width, int height);
// Frees a GDI object (bitmap, brush, pen, palette). FALSE for a handle that is not one, and
// for an object selected into a DC. Stock objects are never freed (TRUE, nothing happens).
KV_API BOOL DeleteObject(HGDIOBJ object);
// GDI handles are one kind of object on Windows; these take the typed handles.
inline BOOL DeleteObject(HBITMAP object)
{
    return DeleteObject(reinterpret_cast<HGDIOBJ>(object));
}
inline BOOL DeleteObject(HFONT object)
{
    return DeleteObject(reinterpret_cast<HGDIOBJ>(object));
}
inline BOOL DeleteObject(HBRUSH object)
{
    return DeleteObject(reinterpret_cast<HGDIOBJ>(object));
}
inline BOOL DeleteObject(HPEN object)
{
    return DeleteObject(reinterpret_cast<HGDIOBJ>(object));
}
inline BOOL DeleteObject(HPALETTE object)
{
    return DeleteObject(reinterpret_cast<HGDIOBJ>(object));
}
// Fills a BITMAP for a bitmap (its bits are not reachable: bmBits is null); answers the bytes
// written, or the size needed when buffer is null; 0 for an unknown object.
KV_API int GetObjectW(HANDLE object, int size, LPVOID buffer);

// Device contexts --------------------------------------------------------------------------

// The DC of a window's client area (GetDC) or of the whole window (GetWindowDC); null for a
// handle that is not a window. GetDC(nullptr) is the screen. Give it back with ReleaseDC.
KV_API HDC GetDC(HWND window);
KV_API HDC GetWindowDC(HWND window);
// 1 when released, 0 for a DC that GetDC did not give for that window.
KV_API int ReleaseDC(HWND window, HDC dc);
// A memory DC like dc (the screen for null), with a 1 x 1 bitmap until one is selected.
KV_API HDC CreateCompatibleDC(HDC dc);
// Deletes a memory DC; its selected objects go back to their owners undeleted.
KV_API BOOL DeleteDC(HDC dc);
// Selects a brush, pen, font or bitmap and answers the previous object of that kind; null
// for an unknown DC or object (a bitmap only into a memory DC, and into one DC at a time).
KV_API HGDIOBJ SelectObject(HDC dc, HGDIOBJ object);
inline HGDIOBJ SelectObject(HDC dc, HBRUSH object)
{
    return SelectObject(dc, reinterpret_cast<HGDIOBJ>(object));
}
inline HGDIOBJ SelectObject(HDC dc, HPEN object)
{
    return SelectObject(dc, reinterpret_cast<HGDIOBJ>(object));
}
inline HGDIOBJ SelectObject(HDC dc, HFONT object)
{
    return SelectObject(dc, reinterpret_cast<HGDIOBJ>(object));
}
inline HGDIOBJ SelectObject(HDC dc, HBITMAP object)
{
    return SelectObject(dc, reinterpret_cast<HGDIOBJ>(object));
}
// The selected object of a kind: OBJ_BRUSH, OBJ_PEN, OBJ_FONT, OBJ_BITMAP, OBJ_PAL.
#define OBJ_PEN 1
#define OBJ_BRUSH 2
#define OBJ_DC 3
#define OBJ_PAL 5
#define OBJ_FONT 6
#define OBJ_BITMAP 7
#define OBJ_MEMDC 10
KV_API HGDIOBJ GetCurrentObject(HDC dc, UINT type);
KV_API DWORD GetObjectType(HGDIOBJ object);
KV_API int GetDeviceCaps(HDC dc, int index);

// Colours and modes; each answers the previous value (CLR_INVALID / 0 for an unknown DC).
KV_API COLORREF SetTextColor(HDC dc, COLORREF color);
KV_API COLORREF GetTextColor(HDC dc);
KV_API COLORREF SetBkColor(HDC dc, COLORREF color);
KV_API COLORREF GetBkColor(HDC dc);
KV_API int SetBkMode(HDC dc, int mode);
KV_API int GetBkMode(HDC dc);

// Brushes and pens.
KV_API HBRUSH CreateSolidBrush(COLORREF color);
KV_API HPEN CreatePen(int style, int width, COLORREF color);
KV_API HGDIOBJ GetStockObject(int index);
KV_API DWORD GetSysColor(int index);
// A stock brush of a system colour (never to be deleted); null for an unknown index.
KV_API HBRUSH GetSysColorBrush(int index);

// Filling and framing. FillRect and FrameRect take a brush handle or a system colour index
// plus one (as (HBRUSH)(COLOR_WINDOW + 1)).
KV_API int FillRect(HDC dc, const RECT* rect, HBRUSH brush);
KV_API int FrameRect(HDC dc, const RECT* rect, HBRUSH brush);
// Draws the dotted focus rectangle (by inverting: a second call removes it).
KV_API BOOL DrawFocusRect(HDC dc, const RECT* rect);
// Outline with the pen, inside with the brush; right and bottom are excluded.
KV_API BOOL Rectangle(HDC dc, int left, int top, int right, int bottom);
KV_API BOOL MoveToEx(HDC dc, int x, int y, POINT* previous);
// A line from the current position with the pen, not including its end point.
KV_API BOOL LineTo(HDC dc, int x, int y);
KV_API COLORREF SetPixel(HDC dc, int x, int y, COLORREF color);
// The colour of a pixel; CLR_INVALID outside the DC's surface or clip.
KV_API COLORREF GetPixel(HDC dc, int x, int y);
// Copies pixels between DCs (SRCCOPY only).
KV_API BOOL BitBlt(HDC dest, int x, int y, int width, int height, HDC source, int source_x, int source_y, DWORD rop);

// Text -------------------------------------------------------------------------------------

// Draws text at (x, y) (its top left) in the text colour; ETO_OPAQUE fills the rectangle with
// the background colour first, ETO_CLIPPED clips the text to it. Without ETO_OPAQUE an
// OPAQUE background mode fills the text's own cell. dx (character advances) is ignored.
KV_API BOOL ExtTextOutW(HDC dc, int x, int y, UINT options, const RECT* rect, LPCWSTR text, UINT count, const INT* dx);
KV_API BOOL TextOutW(HDC dc, int x, int y, LPCWSTR text, int count);
// Formats text into a rectangle; answers the text height. count -1: up to the terminator.
// '&' marks a mnemonic (underlined; "&&" is one '&') unless DT_NOPREFIX.
KV_API int DrawTextW(HDC dc, LPCWSTR text, int count, RECT* rect, UINT format);
// The size of a text in the selected font: cy is the font's character height.
KV_API BOOL GetTextExtentPoint32W(HDC dc, LPCWSTR text, int count, SIZE* size);
KV_API BOOL GetTextMetricsW(HDC dc, TEXTMETRICW* metrics);

// Palettes ---------------------------------------------------------------------------------

// A logical palette (version 0x300, 1..256 entries); null otherwise.
KV_API HPALETTE CreatePalette(const LOGPALETTE* palette);
// Selects a palette into a DC and answers the previous one (DEFAULT_PALETTE at first).
// force_background: realised as a background palette (no entries claimed on the screen).
KV_API HPALETTE SelectPalette(HDC dc, HPALETTE palette, BOOL force_background);
// Maps the selected palette into the system palette (foreground: its entries take the free
// slots); answers the number of entries newly mapped, GDI_ERROR for an unknown DC. Nothing
// to map on a true-colour screen (0).
KV_API UINT RealizePalette(HDC dc);
// Entries of the system palette; 0 on a screen without one (true colour).
KV_API UINT GetSystemPaletteEntries(HDC dc, UINT start, UINT count, PALETTEENTRY* entries);
KV_API UINT GetPaletteEntries(HPALETTE palette, UINT start, UINT count, PALETTEENTRY* entries);
KV_API UINT GetNearestPaletteIndex(HPALETTE palette, COLORREF color);
// The colour the DC shows for a colour word (exact on true colour; the nearest realised
// palette or system colour on a palette screen).
KV_API COLORREF GetNearestColor(HDC dc, COLORREF color);

namespace kvwin {

// The pixels of a bitmap as 0x00RRGGBB words, top row first; false for an unknown handle.
KV_API bool bitmap_pixels(HBITMAP bitmap, int& width, int& height, const std::uint32_t*& pixels);

// The screen's colour depth: 8 (palette screen, 256-entry system palette, RC_PALETTE) or 24 or
// 32 (true colour). Default 32, or the KV_DISPLAY_BITS environment variable at first use.
// Changing it resets the system palette to its 20 static colours. false for other depths.
KV_API bool set_display_bits(int bits);
KV_API int display_bits();

// What a DC was asked to draw, in order.
enum class DcOp {
    fill,             // FillRect, ETO_OPAQUE, an OPAQUE text cell: rect, color
    frame,            // FrameRect: rect, color
    focus_rect,       // DrawFocusRect: rect
    rectangle,        // Rectangle: rect, color (brush; CLR_INVALID for a null brush), pen_color
    line,             // LineTo: rect.left/top to rect.right/bottom, pen_color
    pixel,            // SetPixel: rect.left/top, color
    text,             // ExtTextOutW, TextOutW, DrawTextW: x, y, text, text_color, options, rect
    bitblt,           // BitBlt: rect (destination)
    select_palette,   // SelectPalette: palette, background
    realize_palette,  // RealizePalette: palette
};

struct DcRecord {
    DcOp op = DcOp::fill;
    RECT rect{};                        // DC coordinates
    int x = 0, y = 0;                   // text position
    std::u16string text;                // without mnemonic marks
    COLORREF color = CLR_INVALID;       // the colour word as given (fill, frame, pixel)
    COLORREF shown = CLR_INVALID;       // the colour that reached the pixels (0x00BBGGRR)
    COLORREF text_color = CLR_INVALID;  // text: the DC's text colour as set
    COLORREF bk_color = CLR_INVALID;    // text: the DC's background colour as set
    int bk_mode = 0;                    // text
    UINT options = 0;                   // text: ETO_ flags, DT_ flags for DrawTextW
    COLORREF pen_color = CLR_INVALID;   // rectangle, line
    HPALETTE palette = nullptr;         // palette operations
    bool background = false;            // select_palette
};

// The operations drawn on a DC since it was made (or since the last clear).
KV_API std::vector<DcRecord> dc_records(HDC dc);
KV_API void clear_dc_records(HDC dc);
// What the DCs of a window (GetDC, GetWindowDC) drew, in order, while the window lives, and
// forgetting it (rendering a window forgets what was drawn before on it and its children).
KV_API std::vector<DcRecord> window_records(HWND window);
KV_API void clear_window_records(HWND window);
// The pixels a DC draws on (the window's surface or the selected bitmap), 0x00RRGGBB words,
// top row first, and where the DC's (0, 0) lies on them; false for an unknown DC.
KV_API bool dc_surface(HDC dc, int& width, int& height, const std::uint32_t*& pixels, POINT& origin);

// The sans font file text is drawn with (by default Liberation Sans from the Debian font
// package, else DejaVu Sans; or KV_FONT_FILE). Text drawing fails with a clear message on
// standard error, once, when the file cannot be loaded: metrics still work and text is then
// not drawn.
KV_API void set_font_file(const std::string& path);
KV_API std::string font_file();
// Empty when the font loaded, else why not.
KV_API std::string font_error();

}  // namespace kvwin
