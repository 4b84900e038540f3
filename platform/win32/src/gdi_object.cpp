// GDI objects behind their handles: brushes, pens, bitmaps and palettes; stock objects and
// the system colours.
#include <array>
#include <cstring>
#include <map>

#include "gdi_internal.h"
#include "window_internal.h"
#include "win32/system.h"

namespace kvwin::gdi {
namespace {

// The one table behind every GDI handle; the lock guards both fields. next is the handle
// add_object gives out next, and it only grows, so a deleted handle is never handed out again.
struct ObjectTable {
    std::mutex lock;
    std::map<HGDIOBJ, std::shared_ptr<Object>> objects;
    std::uintptr_t next = 0x30010;
};

// A function-local static, built on the first call from any of the functions below.
ObjectTable& table()
{
    static ObjectTable t;
    return t;
}

// The classic grey dialog scheme, in COLOR_ index order.
constexpr std::array<COLORREF, 25> kSysColors = {
    RGB(0xD4, 0xD0, 0xC8),  // COLOR_SCROLLBAR
    RGB(0x3A, 0x6E, 0xA5),  // COLOR_BACKGROUND
    RGB(0x0A, 0x24, 0x6A),  // COLOR_ACTIVECAPTION
    RGB(0x80, 0x80, 0x80),  // COLOR_INACTIVECAPTION
    RGB(0xD4, 0xD0, 0xC8),  // COLOR_MENU
    RGB(0xFF, 0xFF, 0xFF),  // COLOR_WINDOW
    RGB(0x00, 0x00, 0x00),  // COLOR_WINDOWFRAME
    RGB(0x00, 0x00, 0x00),  // COLOR_MENUTEXT
    RGB(0x00, 0x00, 0x00),  // COLOR_WINDOWTEXT
    RGB(0xFF, 0xFF, 0xFF),  // COLOR_CAPTIONTEXT
    RGB(0xD4, 0xD0, 0xC8),  // COLOR_ACTIVEBORDER
    RGB(0xD4, 0xD0, 0xC8),  // COLOR_INACTIVEBORDER
    RGB(0x80, 0x80, 0x80),  // COLOR_APPWORKSPACE
    RGB(0x0A, 0x24, 0x6A),  // COLOR_HIGHLIGHT
    RGB(0xFF, 0xFF, 0xFF),  // COLOR_HIGHLIGHTTEXT
    RGB(0xD4, 0xD0, 0xC8),  // COLOR_BTNFACE
    RGB(0x80, 0x80, 0x80),  // COLOR_BTNSHADOW
    RGB(0x80, 0x80, 0x80),  // COLOR_GRAYTEXT
    RGB(0x00, 0x00, 0x00),  // COLOR_BTNTEXT
    RGB(0xD4, 0xD0, 0xC8),  // COLOR_INACTIVECAPTIONTEXT
    RGB(0xFF, 0xFF, 0xFF),  // COLOR_BTNHIGHLIGHT
    RGB(0x40, 0x40, 0x40),  // COLOR_3DDKSHADOW
    RGB(0xD4, 0xD0, 0xC8),  // COLOR_3DLIGHT
    RGB(0x00, 0x00, 0x00),  // COLOR_INFOTEXT
    RGB(0xFF, 0xFF, 0xE1),  // COLOR_INFOBK
};

// A new object, not stock, with every other field at its default; callers set the rest before
// add_object puts it in the table.
std::shared_ptr<Object> make(Kind kind, COLORREF color)
{
    auto o = std::make_shared<Object>();
    o->kind = kind;
    o->color = color;
    return o;
}

// Marking it stock before it enters the table is what makes DeleteObject answer TRUE for it and
// keep it.
HGDIOBJ add_stock(std::shared_ptr<Object> o)
{
    o->stock = true;
    return add_object(std::move(o));
}

// by_index is sized for the stock indexes 0 through DC_PEN; an index the constructor never sets
// stays nullptr, so GetStockObject answers nullptr for it. sys_brushes holds one brush per system
// colour, in kSysColors order.
struct StockObjects {
    std::array<HGDIOBJ, DC_PEN + 1> by_index{};
    std::array<HBRUSH, kSysColors.size()> sys_brushes{};

    // Runs once, on the first stock() call, adding each stock object through add_object so each
    // gets its own handle.
    StockObjects()
    {
        const auto brush = [](COLORREF c, bool null = false) {
            auto o = make(Kind::brush, c);
            o->null = null;
            return add_stock(std::move(o));
        };
        // A null stock pen also gets PS_NULL as its style, as CreatePen gives a PS_NULL pen its
        // null flag.
        const auto pen = [](COLORREF c, bool null = false) {
            auto o = make(Kind::pen, c);
            o->null = null;
            o->pen_style = null ? PS_NULL : PS_SOLID;
            return add_stock(std::move(o));
        };
        by_index[WHITE_BRUSH] = brush(RGB(255, 255, 255));
        by_index[LTGRAY_BRUSH] = brush(RGB(192, 192, 192));
        by_index[GRAY_BRUSH] = brush(RGB(128, 128, 128));
        by_index[DKGRAY_BRUSH] = brush(RGB(64, 64, 64));
        by_index[BLACK_BRUSH] = brush(RGB(0, 0, 0));
        by_index[NULL_BRUSH] = brush(0, true);
        by_index[WHITE_PEN] = pen(RGB(255, 255, 255));
        by_index[BLACK_PEN] = pen(RGB(0, 0, 0));
        by_index[NULL_PEN] = pen(0, true);
        // The DC brush and pen start white and black.
        by_index[DC_BRUSH] = brush(RGB(255, 255, 255));
        by_index[DC_PEN] = pen(RGB(0, 0, 0));
        // The palette and the fonts are not brushes or pens made here: their handles are stored
        // cast to HGDIOBJ.
        by_index[DEFAULT_PALETTE] = reinterpret_cast<HGDIOBJ>(default_palette());
        by_index[SYSTEM_FONT] = reinterpret_cast<HGDIOBJ>(detail::make_font(detail::system_font()));
        by_index[DEFAULT_GUI_FONT] =
            reinterpret_cast<HGDIOBJ>(detail::make_font(detail::dialog_font(u"MS Shell Dlg", 8)));
        // These brushes are stock too, so GetSysColorBrush keeps answering a live handle whatever
        // DeleteObject is given.
        for (std::size_t i = 0; i < kSysColors.size(); ++i) {
            sys_brushes[i] = reinterpret_cast<HBRUSH>(brush(kSysColors[i]));
        }
    }
};

StockObjects& stock()
{
    static StockObjects s;
    return s;
}

}  // namespace

// Lets other files hold the table's lock while they read an Object's fields, as entries_of does.
// add_object and find_object take this same std::mutex, which is not recursive, so a caller must
// not hold it while calling them.
std::mutex& object_lock()
{
    return table().lock;
}

// The map holds the shared_ptr; the object lives while it stays in the table or a caller still
// holds a find_object result.
HGDIOBJ add_object(std::shared_ptr<Object> object)
{
    ObjectTable& t = table();
    std::lock_guard<std::mutex> guard(t.lock);
    auto handle = reinterpret_cast<HGDIOBJ>(t.next);
    t.next += 4;
    t.objects[handle] = std::move(object);
    return handle;
}

// Returns a shared_ptr copy, so a caller's object outlives a DeleteObject made meanwhile; nullptr
// for an unknown handle.
std::shared_ptr<Object> find_object(HGDIOBJ handle)
{
    ObjectTable& t = table();
    std::lock_guard<std::mutex> guard(t.lock);
    auto it = t.objects.find(handle);
    return it == t.objects.end() ? nullptr : it->second;
}

}  // namespace kvwin::gdi

using kvwin::gdi::Kind;
using kvwin::gdi::Object;

// Each call adds a new object and handle, even for a colour already made.
HBRUSH CreateSolidBrush(COLORREF color)
{
    return reinterpret_cast<HBRUSH>(kvwin::gdi::add_object(kvwin::gdi::make(Kind::brush, color)));
}

// Only solid, dotted and null pens are made. A width below 1 becomes 1: 0 or -3 gives a 1-pixel
// pen.
HPEN CreatePen(int style, int width, COLORREF color)
{
    if (style != PS_SOLID && style != PS_DOT && style != PS_NULL) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    auto o = kvwin::gdi::make(Kind::pen, color);
    o->pen_style = style;
    o->pen_width = width < 1 ? 1 : width;
    o->null = style == PS_NULL;
    return reinterpret_cast<HPEN>(kvwin::gdi::add_object(std::move(o)));
}

// An index out of range answers nullptr without setting an error.
HGDIOBJ GetStockObject(int index)
{
    auto& s = kvwin::gdi::stock();
    if (index < 0 || index >= static_cast<int>(s.by_index.size())) {
        return nullptr;
    }
    return s.by_index[static_cast<std::size_t>(index)];
}

// An index outside 0-24 answers 0, which is black.
DWORD GetSysColor(int index)
{
    if (index < 0 || index >= static_cast<int>(kvwin::gdi::kSysColors.size())) {
        return 0;
    }
    return kvwin::gdi::kSysColors[static_cast<std::size_t>(index)];
}

// The same brush handle for an index on every call.
HBRUSH GetSysColorBrush(int index)
{
    if (index < 0 || index >= static_cast<int>(kvwin::gdi::kSysColors.size())) {
        return nullptr;
    }
    return kvwin::gdi::stock().sys_brushes[static_cast<std::size_t>(index)];
}

// The DC is not looked at. Each side must be 1 to 16384. The pixels start at 0 (black) and
// bits_per_pixel keeps its default of 32.
HBITMAP CreateCompatibleBitmap(HDC, int width, int height)
{
    constexpr int kMaxSide = 16384;
    if (width <= 0 || height <= 0 || width > kMaxSide || height > kMaxSide) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    auto o = kvwin::gdi::make(Kind::bitmap, 0);
    o->surface = std::make_shared<kvwin::gdi::Surface>(width, height, 0);
    return reinterpret_cast<HBITMAP>(kvwin::gdi::add_object(std::move(o)));
}

// Under the table lock, so the check of selections and the erase happen as one step. Stock objects
// answer TRUE but stay in the table.
BOOL DeleteObject(HGDIOBJ object)
{
    auto& t = kvwin::gdi::table();
    std::lock_guard<std::mutex> guard(t.lock);
    auto it = t.objects.find(object);
    if (it == t.objects.end()) {
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    if (it->second->stock) {
        return TRUE;
    }
    if (it->second->selections > 0) {
        return FALSE;  // still selected into a DC: Windows refuses too
    }
    t.objects.erase(it);
    return TRUE;
}

// Table objects are checked first, then fonts; a handle that is neither answers 0 with
// ERROR_INVALID_HANDLE.
DWORD GetObjectType(HGDIOBJ object)
{
    if (auto o = kvwin::gdi::find_object(object)) {
        switch (o->kind) {
        case Kind::bitmap: return OBJ_BITMAP;
        case Kind::brush: return OBJ_BRUSH;
        case Kind::pen: return OBJ_PEN;
        case Kind::palette: return OBJ_PAL;
        }
    }
    if (kvwin::detail::find_font(reinterpret_cast<HFONT>(object)) != nullptr) {
        return OBJ_FONT;
    }
    SetLastError(ERROR_INVALID_HANDLE);
    return 0;
}

// Only bitmaps are described. With no buffer it answers the size needed.
int GetObjectW(HANDLE object, int size, LPVOID buffer)
{
    auto o = kvwin::gdi::find_object(static_cast<HGDIOBJ>(object));
    if (!o || o->kind != Kind::bitmap) {
        SetLastError(ERROR_INVALID_HANDLE);
        return 0;
    }
    if (buffer == nullptr) {
        return static_cast<int>(sizeof(BITMAP));
    }
    if (size < static_cast<int>(sizeof(BITMAP))) {
        SetLastError(ERROR_INSUFFICIENT_BUFFER);
        return 0;
    }
    BITMAP info{};
    info.bmWidth = o->surface->width;
    info.bmHeight = o->surface->height;
    info.bmBitsPixel = static_cast<WORD>(o->bits_per_pixel);
    info.bmPlanes = 1;
    // Each row is rounded up to a multiple of 2 bytes: width 3 at 8 bits is (24 + 15) / 16 * 2 = 4
    // bytes, and at 32 bits it is (96 + 15) / 16 * 2 = 12.
    info.bmWidthBytes = ((o->surface->width * o->bits_per_pixel + 15) / 16) * 2;
    std::memcpy(buffer, &info, sizeof info);
    return static_cast<int>(sizeof info);
}

namespace kvwin {

// Sets width, height and pixels only on success; false for any handle that is not a bitmap. The
// pixels are the surface's 0x00RRGGBB rows, top row first.
bool bitmap_pixels(HBITMAP handle, int& width, int& height, const std::uint32_t*& pixels)
{
    auto o = gdi::find_object(reinterpret_cast<HGDIOBJ>(handle));
    if (!o || o->kind != Kind::bitmap) {
        return false;
    }
    width = o->surface->width;
    height = o->surface->height;
    pixels = o->surface->pixels.data();  // lives until DeleteObject
    return true;
}

}  // namespace kvwin
