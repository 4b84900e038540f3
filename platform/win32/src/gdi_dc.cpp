// Device contexts: what a DC holds (objects, colours, modes, the current position), where it
// draws (a window's place on its top-level window's surface, or a memory DC's bitmap), and
// the drawing operations, each recorded and rasterised at once.
#include <algorithm>
#include <map>
#include <string_view>
#include <utility>

#include "gdi_internal.h"
#include "window_internal.h"
#include "win32/system.h"

namespace kvwin::gdi {
namespace {

// State of one device context. Window DCs share their top-level window's surface. Memory DCs draw
// on the surface of their selected bitmap. Every drawing call takes DC coordinates, adds origin to
// reach surface coordinates, and is limited by clip and by the surface bounds.
struct Dc {
    // Null for memory DCs and for the screen DC. ReleaseDC compares it, and record() uses it to
    // choose the per-window log.
    HWND window = nullptr;  // GetDC / GetWindowDC
    bool memory = false;
    std::shared_ptr<Surface> surface;
    // For a window DC this is the top-left of its client area (GetDC) or of its window rect
    // (GetWindowDC) on the top-level surface. For memory DCs it stays (0, 0).
    POINT origin{};  // where the DC's (0, 0) lies on the surface
    // May reach past the surface. It can also be stale after the surface is resized, so
    // device_clip() intersects it with the current bounds before each use.
    Clip clip{};     // surface coordinates
    HGDIOBJ brush = nullptr;
    HGDIOBJ pen = nullptr;
    HGDIOBJ bitmap = nullptr;  // memory DCs
    HFONT font = nullptr;
    HPALETTE palette = nullptr;
    // Set by SelectPalette and passed on to realize() by RealizePalette.
    bool palette_background = false;
    COLORREF text_color = RGB(0, 0, 0);
    COLORREF bk_color = RGB(255, 255, 255);
    int bk_mode = OPAQUE;
    // Set through set_bold(). font_of() applies it over whatever bold value the font's metrics
    // carry.
    bool bold = false;
    // Current position in DC coordinates, not surface coordinates. MoveToEx sets it and LineTo
    // reads and updates it.
    POINT position{};
    // This DC's own drawing log. It is trimmed the same way as the window logs (see record()).
    std::vector<DcRecord> records;
};

// When a log reaches this size, its oldest half is dropped before the next append. A log at 20000
// entries therefore becomes 10000, then 10001 after the push.
constexpr std::size_t kWindowLogLimit = 20000;

// One mutex guards all four maps and the handle counter. Fields of the Dc objects themselves are
// changed without it. Object counts use the separate object_lock().
struct DcTable {
    std::mutex lock;
    std::map<HDC, std::shared_ptr<Dc>> dcs;
    // The next handle value to give out. It grows by 4 for each new DC and is never reused.
    // Handles are only map keys and are never dereferenced.
    std::uintptr_t next = 0x50010;
    // Keyed by top-level window, so all DCs of that window and of its children draw on one
    // surface.
    std::map<HWND, std::shared_ptr<Surface>> surfaces;  // top-level windows
    // Keyed by the window the DC was obtained for, which may be a child. Entries outlive ReleaseDC
    // and are pruned only in surface_of().
    std::map<HWND, std::vector<DcRecord>> window_logs;
};

// The function-local static is built on first use, so any call that needs the table may come
// first.
DcTable& table()
{
    static DcTable t;
    return t;
}

// Returns a copy of the shared_ptr. The Dc therefore stays alive for the caller even if ReleaseDC
// or DeleteDC removes it from the map meanwhile.
std::shared_ptr<Dc> find_dc(HDC handle)
{
    DcTable& t = table();
    std::lock_guard<std::mutex> guard(t.lock);
    auto it = t.dcs.find(handle);
    return it == t.dcs.end() ? nullptr : it->second;
}

// Sets ERROR_INVALID_HANDLE only on failure. On success the last error is left as it was.
std::shared_ptr<Dc> checked_dc(HDC handle)
{
    auto dc = find_dc(handle);
    if (!dc) {
        SetLastError(ERROR_INVALID_HANDLE);
    }
    return dc;
}

// Installs the default selections before registering the DC: white brush, black pen, system font
// and the default palette. None of these raise a selection count. Anything that must differ, such
// as a window's font, has to be set after this call.
HDC add_dc(std::shared_ptr<Dc> dc)
{
    // This runs before the table lock is taken, so GetStockObject and default_palette() are called
    // without holding it.
    dc->brush = GetStockObject(WHITE_BRUSH);
    dc->pen = GetStockObject(BLACK_PEN);
    dc->font = reinterpret_cast<HFONT>(GetStockObject(SYSTEM_FONT));
    dc->palette = default_palette();
    DcTable& t = table();
    std::lock_guard<std::mutex> guard(t.lock);
    auto handle = reinterpret_cast<HDC>(t.next);
    t.next += 4;
    t.dcs[handle] = std::move(dc);
    return handle;
}

// The result may be empty or inverted, e.g. {0,0,10,10} with {20,0,30,10} gives left 20, right 10.
// Every consumer compares with < or clamps the width to zero, so such a clip draws nothing.
Clip intersect(const Clip& a, const Clip& b)
{
    return Clip{std::max(a.left, b.left), std::max(a.top, b.top), std::min(a.right, b.right),
                std::min(a.bottom, b.bottom)};
}

// The 1 x 1 bitmap a memory DC starts with.
HGDIOBJ default_bitmap()
{
    // The lambda runs once, under C++'s guarded static initialisation. The stock flag lets
    // SelectObject put this bitmap into any number of memory DCs at once.
    static const HGDIOBJ bitmap = [] {
        auto o = std::make_shared<Object>();
        o->kind = Kind::bitmap;
        o->stock = true;
        o->bits_per_pixel = 1;
        o->surface = std::make_shared<Surface>(1, 1, 0);
        return add_object(std::move(o));
    }();
    return bitmap;
}

std::shared_ptr<Surface>& screen_surface()
{
    // Every screen DC (GetDC(nullptr)) shares this one 1 x 1 surface, clipped to its single pixel.
    static auto surface = std::make_shared<Surface>(1, 1, 0);
    return surface;
}

}  // namespace

// Works out where a window lies on its top-level window's surface. A top-level window sits at (0,
// 0) with its full size visible. A child's rect is taken relative to its parent's client area, so
// the recursion adds each ancestor's client offset. Example: a parent client at (4, 24) and a
// child rect at (10, 5) sized 50 x 20 give window {14, 29, 64, 49}. It fails if any window up the
// chain cannot be found.
bool placement(HWND handle, Placement& p)
{
    auto w = detail::find_window(handle);
    if (!w) {
        return false;
    }
    const LONG width = w->rect.right - w->rect.left;
    const LONG height = w->rect.bottom - w->rect.top;
    // A window with WS_CHILD but no parent is treated as top-level.
    if ((w->style & WS_CHILD) == 0 || w->parent == nullptr) {
        p.top = handle;
        p.window = RECT{0, 0, width, height};
        p.visible = Clip{0, 0, width, height};
    } else {
        // The parent's placement is computed first, so its visible area and client rect are
        // already in surface coordinates.
        Placement parent;
        if (!placement(w->parent, parent)) {
            return false;
        }
        p.top = parent.top;
        const LONG x = parent.client.left + w->rect.left;
        const LONG y = parent.client.top + w->rect.top;
        p.window = RECT{x, y, x + width, y + height};
        // A child is visible only where it overlaps the parent's client area and whatever of the
        // parent was itself visible, so clipping narrows at each level.
        p.visible =
            intersect(intersect(parent.visible,
                                Clip{parent.client.left, parent.client.top, parent.client.right, parent.client.bottom}),
                      Clip{x, y, x + width, y + height});
    }
    // The client rect is the window rect shrunk by the window's insets on each side.
    p.client = RECT{p.window.left + w->insets.left, p.window.top + w->insets.top, p.window.right - w->insets.right,
                    p.window.bottom - w->insets.bottom};
    return true;
}

namespace {

// Returns the top-level window's surface, sized from GetWindowRect with at least 1 x 1. On each
// call it first drops surfaces and logs of windows that no longer exist.
std::shared_ptr<Surface> surface_of(HWND top)
{
    RECT r{};
    GetWindowRect(top, &r);
    // Clamped to 1 so that a zero or negative rect still yields a drawable surface.
    const int width = std::max<int>(r.right - r.left, 1);
    const int height = std::max<int>(r.bottom - r.top, 1);
    DcTable& t = table();
    std::lock_guard<std::mutex> guard(t.lock);
    // Windows that are gone leave their surfaces and drawing logs behind: drop them now.
    for (auto it = t.surfaces.begin(); it != t.surfaces.end();) {
        // map::erase returns the following iterator, so the loop advances correctly whether or not
        // it erases.
        it = IsWindow(it->first) ? std::next(it) : t.surfaces.erase(it);
    }
    for (auto it = t.window_logs.begin(); it != t.window_logs.end();) {
        it = IsWindow(it->first) ? std::next(it) : t.window_logs.erase(it);
    }
    auto& s = t.surfaces[top];
    // A missing or resized surface is replaced by a fresh one filled with the button-face colour,
    // and earlier pixels are lost. DCs created before the resize keep their shared_ptr to the old
    // surface and go on drawing there.
    if (!s || s->width != width || s->height != height) {
        s = std::make_shared<Surface>(width, height, to_pixel(GetSysColor(COLOR_BTNFACE)));
    }
    return s;
}

// Builds a window DC. whole selects the window rect (GetWindowDC) over the client rect (GetDC).
HDC window_dc(HWND window, bool whole)
{
    auto dc = std::make_shared<Dc>();
    // A null window gives a screen DC. It has no window, so it records only into its own log and
    // ReleaseDC(nullptr, dc) frees it.
    if (window == nullptr) {
        dc->surface = screen_surface();
        dc->clip = Clip{0, 0, 1, 1};
        return add_dc(std::move(dc));
    }
    Placement p;
    if (!placement(window, p)) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return nullptr;
    }
    dc->window = window;
    dc->surface = surface_of(p.top);
    // Both origin and clip come from the chosen area, so drawing at (0, 0) lands on its top-left
    // corner and nothing reaches outside it or outside the window's visible part.
    const RECT area = whole ? p.window : p.client;
    dc->origin = POINT{area.left, area.top};
    dc->clip = intersect(p.visible, Clip{area.left, area.top, area.right, area.bottom});
    // The pointer is copied rather than moved, so dc still refers to the registered Dc when the
    // font is changed below.
    HDC handle = add_dc(dc);
    // Set after add_dc, which would otherwise overwrite it with the system font. Windows without a
    // font keep that default.
    if (auto w = detail::find_window(window); w && w->font != nullptr) {
        dc->font = w->font;
    }
    return handle;
}

// Colours ---------------------------------------------------------------------------------

std::uint32_t pixel_of(const Dc& dc, COLORREF color)
{
    // The colour is first mapped through the DC's palette and then converted to the surface's
    // pixel format. GetNearestColor uses the same palette mapping.
    return to_pixel(shown_color(color, dc.palette));
}

// A brush handle, or a system colour index plus one.
bool brush_color(HBRUSH brush, COLORREF& color, bool& null)
{
    // Small values follow the Win32 convention of a system colour index plus one. For example
    // (HBRUSH)(COLOR_WINDOW + 1) gives GetSysColor(COLOR_WINDOW). Such a brush is never null.
    const auto value = reinterpret_cast<std::uintptr_t>(brush);
    if (value >= 1 && value <= COLOR_INFOBK + 1) {
        color = GetSysColor(static_cast<int>(value - 1));
        null = false;
        return true;
    }
    // Fails for unknown handles and for objects that are not brushes. Callers then treat the brush
    // as absent.
    auto o = find_object(reinterpret_cast<HGDIOBJ>(brush));
    if (!o || o->kind != Kind::brush) {
        return false;
    }
    color = o->color;
    null = o->null;
    return true;
}

// Rasterising -----------------------------------------------------------------------------

Clip device_clip(const Dc& dc)
{
    // The clip every rasteriser checks against, so no pixel outside the surface is ever addressed.
    return intersect(dc.clip, Clip{0, 0, dc.surface->width, dc.surface->height});
}

// Only translates by origin. Coordinates are not sorted, so an inverted rect stays inverted and
// fills nothing.
Clip to_surface(const Dc& dc, const RECT& r)
{
    return Clip{r.left + dc.origin.x, r.top + dc.origin.y, r.right + dc.origin.x, r.bottom + dc.origin.y};
}

// area is in surface coordinates. It is clipped once, then filled row by row.
void fill(Dc& dc, const Clip& area, std::uint32_t rgb)
{
    const Clip c = intersect(area, device_clip(dc));
    for (int y = c.top; y < c.bottom; ++y) {
        // Relies on the pixels of one row being contiguous from at(left, y) onwards. max(0, ...)
        // keeps an inverted clip from writing anything.
        std::fill(dc.surface->at(c.left, y), dc.surface->at(c.left, y) + std::max(0, c.right - c.left), rgb);
    }
}

// Drops silently any pixel outside the device clip.
void plot(Dc& dc, int x, int y, std::uint32_t rgb)
{
    const Clip c = device_clip(dc);
    if (x >= c.left && x < c.right && y >= c.top && y < c.bottom) {
        *dc.surface->at(x, y) = rgb;
    }
}

// Appends r to the DC's own log and, for window DCs, also to the window's shared log. Every DC of
// that window therefore feeds one log.
void record(Dc& dc, DcRecord r)
{
    if (dc.window != nullptr) {
        DcTable& t = table();
        std::lock_guard<std::mutex> guard(t.lock);
        auto& log = t.window_logs[dc.window];
        // The window log is trimmed under the table lock. The DC's own log below is trimmed
        // without it.
        if (log.size() >= kWindowLogLimit) {
            log.erase(log.begin(), log.begin() + static_cast<std::ptrdiff_t>(kWindowLogLimit / 2));
        }
        log.push_back(r);
    }
    if (dc.records.size() >= kWindowLogLimit) {
        dc.records.erase(dc.records.begin(), dc.records.begin() + static_cast<std::ptrdiff_t>(kWindowLogLimit / 2));
    }
    dc.records.push_back(std::move(r));
}

// Bresenham's integer line from (x0, y0) towards (x1, y1) in surface coordinates. Each step plots
// a width x width square offset by width / 2. Width 3 covers offsets -1..1 and width 2 covers
// -1..0. A zero-length line, or a width of 0 or less, plots nothing.
void line(Dc& dc, int x0, int y0, int x1, int y1, std::uint32_t rgb, int width, bool dotted)
{
    // dy is kept negative so that err = dx + dy can decide both the x and the y steps.
    const int dx = std::abs(x1 - x0), dy = -std::abs(y1 - y0);
    const int sx = x0 < x1 ? 1 : -1, sy = y0 < y1 ? 1 : -1;
    int err = dx + dy;
    int n = 0;
    // The loop stops on reaching the end point, so consecutive LineTo calls do not plot shared
    // corners twice.
    while (!(x0 == x1 && y0 == y1)) {  // the end point is not drawn
        if (!dotted || (n & 1) == 0) {
            // With dotted set, only even-numbered steps are drawn, giving one pixel on and one off
            // along the line.
            for (int wy = 0; wy < width; ++wy) {
                for (int wx = 0; wx < width; ++wx) {
                    plot(dc, x0 + wx - width / 2, y0 + wy - width / 2, rgb);
                }
            }
        }
        ++n;
        // Doubling err avoids fractions. x moves when e2 >= dy and y moves when e2 <= dx, and both
        // move on diagonal steps.
        const int e2 = 2 * err;
        if (e2 >= dy) {
            err += dy;
            x0 += sx;
        }
        if (e2 <= dx) {
            err += dx;
            y0 += sy;
        }
    }
}

}  // namespace

bool is_dc(HDC dc)
{
    return find_dc(dc) != nullptr;
}

// Unknown handles are ignored and no error is set.
void set_bold(HDC handle, bool bold)
{
    if (auto dc = find_dc(handle)) {
        dc->bold = bold;
    }
}

namespace {

// Takes metrics from the DC's selected font and then replaces bold with the DC's own flag, so
// set_bold affects every text call and GetTextMetricsW.
FontMetrics font_of(const Dc& dc)
{
    FontMetrics font = metrics_of(dc.font);
    font.bold = dc.bold;
    return font;
}

}  // namespace

}  // namespace kvwin::gdi

using kvwin::DcOp;
using kvwin::DcRecord;
using kvwin::gdi::checked_dc;
using kvwin::gdi::Clip;
using kvwin::gdi::Kind;

HDC GetDC(HWND window)
{
    return kvwin::gdi::window_dc(window, false);
}

HDC GetWindowDC(HWND window)
{
    return kvwin::gdi::window_dc(window, true);
}

// Only window and screen DCs are freed here, and only when window matches the one they were
// obtained for. Memory DCs need DeleteDC. A failure returns 0 without setting the last error.
int ReleaseDC(HWND window, HDC dc)
{
    auto& t = kvwin::gdi::table();
    std::lock_guard<std::mutex> guard(t.lock);
    auto it = t.dcs.find(dc);
    if (it == t.dcs.end() || it->second->memory || it->second->window != window) {
        return 0;
    }
    // Only the table entry goes. Callers still holding the shared_ptr keep the Dc, and the
    // window's log stays.
    t.dcs.erase(it);
    return 1;
}

// The given DC is only checked for validity; nothing is taken from it. A null handle is accepted.
HDC CreateCompatibleDC(HDC dc)
{
    if (dc != nullptr && !kvwin::gdi::is_dc(dc)) {
        SetLastError(ERROR_INVALID_HANDLE);
        return nullptr;
    }
    auto memory = std::make_shared<kvwin::gdi::Dc>();
    memory->memory = true;
    // Every memory DC starts on the shared stock 1 x 1 bitmap, so it has a surface before any real
    // bitmap is selected.
    memory->bitmap = kvwin::gdi::default_bitmap();
    memory->surface = kvwin::gdi::find_object(memory->bitmap)->surface;
    // The clip covers the whole bitmap and origin stays (0, 0), so DC coordinates are bitmap
    // coordinates.
    memory->clip = Clip{0, 0, memory->surface->width, memory->surface->height};
    return kvwin::gdi::add_dc(std::move(memory));
}

namespace {

// Gives a DC's selected brush, pen, bitmap back (their selection counts drop).
void release_selection(HGDIOBJ handle, HDC dc)
{
    // Decrements the selection count without going below zero. selected_in is cleared only when
    // this DC owns the object, so a bitmap held by another DC is unaffected.
    if (auto o = kvwin::gdi::find_object(handle)) {
        std::lock_guard<std::mutex> guard(kvwin::gdi::object_lock());
        if (o->selections > 0) {
            --o->selections;
        }
        if (o->selected_in == dc) {
            o->selected_in = nullptr;
        }
    }
}

}  // namespace

// Only memory DCs can be deleted; window DCs fail with ERROR_INVALID_HANDLE.
BOOL DeleteDC(HDC dc)
{
    std::shared_ptr<kvwin::gdi::Dc> gone;
    {
        auto& t = kvwin::gdi::table();
        std::lock_guard<std::mutex> guard(t.lock);
        auto it = t.dcs.find(dc);
        if (it == t.dcs.end() || !it->second->memory) {
            SetLastError(ERROR_INVALID_HANDLE);
            return FALSE;
        }
        // The Dc is kept past the erase so that its selections can be released after the table
        // lock is dropped. The object lock is never taken while the table lock is held.
        gone = it->second;
        t.dcs.erase(it);
    }
    // Font and palette carry no selection counts, so only these three handles are released.
    release_selection(gone->brush, dc);
    release_selection(gone->pen, dc);
    release_selection(gone->bitmap, dc);
    return TRUE;
}

// Fonts are recognised first and simply swapped, with no counts involved. Brushes, pens and
// bitmaps are counted: the new object is counted before the previous one is released. The previous
// handle is returned.
HGDIOBJ SelectObject(HDC handle, HGDIOBJ object)
{
    auto dc = checked_dc(handle);
    if (!dc) {
        return nullptr;
    }
    if (kvwin::detail::find_font(reinterpret_cast<HFONT>(object)) != nullptr) {
        return reinterpret_cast<HGDIOBJ>(std::exchange(dc->font, reinterpret_cast<HFONT>(object)));
    }
    auto o = kvwin::gdi::find_object(object);
    // Palettes must go through SelectPalette.
    if (!o || o->kind == Kind::palette) {
        SetLastError(ERROR_INVALID_HANDLE);
        return nullptr;
    }
    // Brushes and pens have their own slots, and every other accepted kind lands in the bitmap
    // slot.
    HGDIOBJ* slot = o->kind == Kind::brush ? &dc->brush : o->kind == Kind::pen ? &dc->pen : &dc->bitmap;
    if (o->kind == Kind::bitmap) {
        std::lock_guard<std::mutex> guard(kvwin::gdi::object_lock());
        // Only memory DCs take bitmaps. A non-stock bitmap already selected into another DC is
        // refused. In both cases the result is nullptr with no last error set.
        if (!dc->memory || (o->selected_in != nullptr && o->selected_in != handle && !o->stock)) {
            return nullptr;  // a bitmap goes into one memory DC at a time
        }
    }
    // Reselecting the current object changes no counts, so repeated selection cannot inflate them.
    if (*slot == object) {
        return object;
    }
    const HGDIOBJ previous = *slot;
    {
        std::lock_guard<std::mutex> guard(kvwin::gdi::object_lock());
        ++o->selections;
        if (o->kind == Kind::bitmap && !o->stock) {
            o->selected_in = handle;
        }
    }
    // Runs after the new object is counted and never on the new object itself, since that case
    // returned above.
    release_selection(previous, handle);
    *slot = object;
    // Selecting a bitmap redirects all drawing to it. The clip then covers the whole bitmap, e.g.
    // a 32 x 16 bitmap gives {0, 0, 32, 16}.
    if (o->kind == Kind::bitmap) {
        dc->surface = o->surface;
        dc->clip = Clip{0, 0, o->surface->width, o->surface->height};
    }
    return previous;
}

HGDIOBJ GetCurrentObject(HDC handle, UINT type)
{
    auto dc = checked_dc(handle);
    if (!dc) {
        return nullptr;
    }
    switch (type) {
    case OBJ_BRUSH: return dc->brush;
    case OBJ_PEN: return dc->pen;
    // Window DCs have no bitmap slot in use, so they report nullptr.
    case OBJ_BITMAP: return dc->memory ? dc->bitmap : nullptr;
    case OBJ_FONT: return reinterpret_cast<HGDIOBJ>(dc->font);
    case OBJ_PAL: return reinterpret_cast<HGDIOBJ>(dc->palette);
    default: return nullptr;
    }
}

int GetDeviceCaps(HDC handle, int index)
{
    if (!kvwin::gdi::is_dc(handle)) {
        SetLastError(ERROR_INVALID_HANDLE);
        return 0;
    }
    const int bits = kvwin::display_bits();
    // On an 8-bit display the answers switch to palette mode: RC_PALETTE is set and the
    // palette-only counts become non-zero. Every other answer is fixed and does not depend on any
    // surface.
    const bool palette = bits == 8;
    switch (index) {
    case HORZRES: return 1280;
    case VERTRES: return 1024;
    case BITSPIXEL: return bits;
    case PLANES: return 1;
    case NUMCOLORS: return palette ? 20 : -1;
    case RASTERCAPS: return RC_BITBLT | RC_DI_BITMAP | RC_STRETCHBLT | (palette ? RC_PALETTE : 0);
    case LOGPIXELSX:
    case LOGPIXELSY: return 96;
    case SIZEPALETTE: return palette ? 256 : 0;
    case NUMRESERVED: return palette ? 20 : 0;
    case COLORRES: return palette ? 18 : 24;
    default: return 0;
    }
}

// The setters return the previous value through std::exchange. An unknown handle yields
// CLR_INVALID, with the last error set by checked_dc.
COLORREF SetTextColor(HDC handle, COLORREF color)
{
    auto dc = checked_dc(handle);
    return dc ? std::exchange(dc->text_color, color) : CLR_INVALID;
}
COLORREF GetTextColor(HDC handle)
{
    auto dc = checked_dc(handle);
    return dc ? dc->text_color : CLR_INVALID;
}
COLORREF SetBkColor(HDC handle, COLORREF color)
{
    auto dc = checked_dc(handle);
    return dc ? std::exchange(dc->bk_color, color) : CLR_INVALID;
}
COLORREF GetBkColor(HDC handle)
{
    auto dc = checked_dc(handle);
    return dc ? dc->bk_color : CLR_INVALID;
}
int SetBkMode(HDC handle, int mode)
{
    auto dc = checked_dc(handle);
    // Any mode other than the two accepted ones is rejected with 0, and the DC keeps its current
    // mode.
    if (!dc || (mode != TRANSPARENT && mode != OPAQUE)) {
        return 0;
    }
    return std::exchange(dc->bk_mode, mode);
}
int GetBkMode(HDC handle)
{
    auto dc = checked_dc(handle);
    return dc ? dc->bk_mode : 0;
}

// rect is in DC coordinates. Unknown brushes fail with 0. A null brush succeeds without drawing or
// recording anything.
int FillRect(HDC handle, const RECT* rect, HBRUSH brush)
{
    auto dc = checked_dc(handle);
    COLORREF color = 0;
    bool null = false;
    if (!dc || rect == nullptr || !kvwin::gdi::brush_color(brush, color, null)) {
        return 0;
    }
    if (null) {
        return 1;
    }
    // The pixel is computed once. It is used both to paint and, converted back, as the recorded
    // shown colour, so the record shows exactly what landed on the surface.
    const auto rgb = kvwin::gdi::pixel_of(*dc, color);
    kvwin::gdi::fill(*dc, kvwin::gdi::to_surface(*dc, *rect), rgb);
    DcRecord r;
    r.op = DcOp::fill;
    r.rect = *rect;
    r.color = color;
    r.shown = kvwin::gdi::to_colorref(rgb);
    kvwin::gdi::record(*dc, std::move(r));
    return 1;
}

int FrameRect(HDC handle, const RECT* rect, HBRUSH brush)
{
    auto dc = checked_dc(handle);
    COLORREF color = 0;
    bool null = false;
    if (!dc || rect == nullptr || !kvwin::gdi::brush_color(brush, color, null)) {
        return 0;
    }
    // An empty or inverted rect succeeds without drawing or recording.
    if (rect->right <= rect->left || rect->bottom <= rect->top) {
        return 1;
    }
    const auto rgb = kvwin::gdi::pixel_of(*dc, color);
    // A null brush still records the frame, but nothing is painted.
    if (!null) {
        // Four one-pixel strips, with corners painted twice. For {0,0,5,3} the top row is y 0, the
        // bottom row y 2, and the side columns are x 0 and x 4.
        const Clip c = kvwin::gdi::to_surface(*dc, *rect);
        kvwin::gdi::fill(*dc, Clip{c.left, c.top, c.right, c.top + 1}, rgb);
        kvwin::gdi::fill(*dc, Clip{c.left, c.bottom - 1, c.right, c.bottom}, rgb);
        kvwin::gdi::fill(*dc, Clip{c.left, c.top, c.left + 1, c.bottom}, rgb);
        kvwin::gdi::fill(*dc, Clip{c.right - 1, c.top, c.right, c.bottom}, rgb);
    }
    DcRecord r;
    r.op = DcOp::frame;
    r.rect = *rect;
    r.color = color;
    r.shown = kvwin::gdi::to_colorref(rgb);
    kvwin::gdi::record(*dc, std::move(r));
    return 1;
}

BOOL DrawFocusRect(HDC handle, const RECT* rect)
{
    auto dc = checked_dc(handle);
    if (!dc || rect == nullptr) {
        return FALSE;
    }
    // The border is inverted rather than painted, so the colours underneath matter and no brush or
    // pen is used.
    const Clip c = kvwin::gdi::to_surface(*dc, *rect);
    const Clip visible = kvwin::gdi::device_clip(*dc);
    // Flips the low 24 bits of a pixel inside the device clip.
    const auto invert = [&](int x, int y) {
        if (x >= visible.left && x < visible.right && y >= visible.top && y < visible.bottom) {
            *dc->surface->at(x, y) ^= 0xFFFFFFu;
        }
    };
    // Every other pixel of the border, inverted, so that drawing it twice takes it away.
    for (int x = c.left; x < c.right; x += 2) {
        invert(x, c.top);
        // The check skips the bottom row of a one-pixel-tall rect. Otherwise the same pixels would
        // be inverted twice and the focus rect would vanish.
        if (c.bottom - 1 > c.top)
            invert(x, c.bottom - 1);
    }
    // Sides start at top + 2 and stop before the bottom row, keeping the dot spacing at the
    // corners and not touching pixels the rows already inverted.
    for (int y = c.top + 2; y < c.bottom - 1; y += 2) {
        invert(c.left, y);
        if (c.right - 1 > c.left)
            invert(c.right - 1, y);
    }
    DcRecord r;
    r.op = DcOp::focus_rect;
    r.rect = *rect;
    kvwin::gdi::record(*dc, std::move(r));
    return TRUE;
}

namespace {

// Defaults to a null pen, so a DC whose pen handle is unknown draws no outline and no lines.
struct PenInfo {
    COLORREF color = 0;
    bool null = true;
    int width = 1;
    bool dotted = false;
};

PenInfo pen_of(const kvwin::gdi::Dc& dc)
{
    PenInfo p;
    if (auto o = kvwin::gdi::find_object(dc.pen)) {
        p.color = o->color;
        p.null = o->null;
        p.width = o->pen_width;
        // Only PS_DOT gives a dotted line. Every other style draws solid.
        p.dotted = o->pen_style == PS_DOT;
    }
    return p;
}

}  // namespace

// Fills with the selected brush, then paints an outline inside the rect with the selected pen.
// Right and bottom are exclusive.
BOOL Rectangle(HDC handle, int left, int top, int right, int bottom)
{
    auto dc = checked_dc(handle);
    if (!dc) {
        return FALSE;
    }
    COLORREF brush = 0;
    bool null_brush = true;
    // The result is ignored on purpose here. An unknown brush leaves null_brush true and the fill
    // is skipped.
    kvwin::gdi::brush_color(reinterpret_cast<HBRUSH>(dc->brush), brush, null_brush);
    const PenInfo pen = pen_of(*dc);
    // Corners are sorted, so the drawing and the recorded rect are the same whichever way the
    // caller gives them.
    const RECT rect{std::min(left, right), std::min(top, bottom), std::max(left, right), std::max(top, bottom)};
    const Clip c = kvwin::gdi::to_surface(*dc, rect);
    if (!null_brush) {
        kvwin::gdi::fill(*dc, c, kvwin::gdi::pixel_of(*dc, brush));
    }
    if (!pen.null) {
        const auto rgb = kvwin::gdi::pixel_of(*dc, pen.color);
        // The pen width is capped at half of each side, rounded up, so opposite edges cannot
        // cross. A 5 x 3 rect with a 4-pixel pen gives min(4, 3, 2) = 2.
        const int w = std::min({pen.width, (c.right - c.left + 1) / 2, (c.bottom - c.top + 1) / 2});
        kvwin::gdi::fill(*dc, Clip{c.left, c.top, c.right, c.top + w}, rgb);
        kvwin::gdi::fill(*dc, Clip{c.left, c.bottom - w, c.right, c.bottom}, rgb);
        kvwin::gdi::fill(*dc, Clip{c.left, c.top, c.left + w, c.bottom}, rgb);
        kvwin::gdi::fill(*dc, Clip{c.right - w, c.top, c.right, c.bottom}, rgb);
    }
    DcRecord r;
    r.op = DcOp::rectangle;
    r.rect = rect;
    // The fill colour is recorded through shown_color, not read back from the pixel, and
    // CLR_INVALID marks a missing fill or pen.
    r.color = null_brush ? CLR_INVALID : brush;
    r.shown = null_brush ? CLR_INVALID : kvwin::gdi::shown_color(brush, dc->palette);
    r.pen_color = pen.null ? CLR_INVALID : pen.color;
    kvwin::gdi::record(*dc, std::move(r));
    return TRUE;
}

// No drawing happens; the previous position is reported before the new one is stored.
BOOL MoveToEx(HDC handle, int x, int y, POINT* previous)
{
    auto dc = checked_dc(handle);
    if (!dc) {
        return FALSE;
    }
    if (previous != nullptr) {
        *previous = dc->position;
    }
    dc->position = POINT{x, y};
    return TRUE;
}

BOOL LineTo(HDC handle, int x, int y)
{
    auto dc = checked_dc(handle);
    if (!dc) {
        return FALSE;
    }
    const PenInfo pen = pen_of(*dc);
    const POINT from = dc->position;
    // With a null pen nothing is drawn, but the position still moves and the call is still
    // recorded.
    if (!pen.null) {
        kvwin::gdi::line(*dc, from.x + dc->origin.x, from.y + dc->origin.y, x + dc->origin.x, y + dc->origin.y,
                         kvwin::gdi::pixel_of(*dc, pen.color), pen.width, pen.dotted);
    }
    dc->position = POINT{x, y};
    DcRecord r;
    r.op = DcOp::line;
    // For lines the rect fields hold the start point and the end point, not a sorted rectangle.
    r.rect = RECT{from.x, from.y, x, y};
    r.pen_color = pen.null ? CLR_INVALID : pen.color;
    kvwin::gdi::record(*dc, std::move(r));
    return TRUE;
}

COLORREF SetPixel(HDC handle, int x, int y, COLORREF color)
{
    auto dc = checked_dc(handle);
    if (!dc) {
        return CLR_INVALID;
    }
    const auto rgb = kvwin::gdi::pixel_of(*dc, color);
    // Off-clip pixels are dropped by plot(). The call is still recorded and still returns the
    // mapped colour.
    kvwin::gdi::plot(*dc, x + dc->origin.x, y + dc->origin.y, rgb);
    DcRecord r;
    r.op = DcOp::pixel;
    r.rect = RECT{x, y, x + 1, y + 1};
    r.color = color;
    r.shown = kvwin::gdi::to_colorref(rgb);
    kvwin::gdi::record(*dc, std::move(r));
    return r.shown;
}

// A pixel outside the DC's device clip reads as CLR_INVALID. That covers parts of a window hidden
// by its ancestors and points past a bitmap's edge.
COLORREF GetPixel(HDC handle, int x, int y)
{
    auto dc = checked_dc(handle);
    if (!dc) {
        return CLR_INVALID;
    }
    const Clip c = kvwin::gdi::device_clip(*dc);
    const int sx = x + dc->origin.x, sy = y + dc->origin.y;
    if (sx < c.left || sx >= c.right || sy < c.top || sy >= c.bottom) {
        return CLR_INVALID;
    }
    return kvwin::gdi::to_colorref(*dc->surface->at(sx, sy));
}

// Only SRCCOPY is supported. Every other raster operation returns FALSE without drawing.
BOOL BitBlt(HDC dest, int x, int y, int width, int height, HDC source, int source_x, int source_y, DWORD rop)
{
    auto to = checked_dc(dest);
    auto from = checked_dc(source);
    if (!to || !from || rop != SRCCOPY) {
        return FALSE;
    }
    // Copied through a buffer: the two DCs may share a surface.
    const Clip src = kvwin::gdi::device_clip(*from);
    // Non-positive sizes give an empty buffer and no copying, but the call is still recorded.
    std::vector<std::uint32_t> rows(static_cast<std::size_t>(std::max(width, 0))
                                    * static_cast<std::size_t>(std::max(height, 0)));
    // Marks which source pixels lay inside the source's device clip. Unmarked cells leave the
    // destination untouched, so copying 10 x 10 from a 4 x 4 bitmap changes only a 4 x 4 block.
    std::vector<bool> have(rows.size(), false);
    for (int row = 0; row < height; ++row) {
        for (int col = 0; col < width; ++col) {
            const int sx = source_x + col + from->origin.x, sy = source_y + row + from->origin.y;
            if (sx >= src.left && sx < src.right && sy >= src.top && sy < src.bottom) {
                const auto i =
                    static_cast<std::size_t>(row) * static_cast<std::size_t>(width) + static_cast<std::size_t>(col);
                rows[i] = *from->surface->at(sx, sy);
                have[i] = true;
            }
        }
    }
    // The second pass writes only after all reads are done. Overlapping areas of a shared surface
    // are therefore copied from their original pixels.
    for (int row = 0; row < height; ++row) {
        for (int col = 0; col < width; ++col) {
            const auto i =
                static_cast<std::size_t>(row) * static_cast<std::size_t>(width) + static_cast<std::size_t>(col);
            if (have[i]) {
                kvwin::gdi::plot(*to, x + col + to->origin.x, y + row + to->origin.y, rows[i]);
            }
        }
    }
    DcRecord r;
    r.op = DcOp::bitblt;
    // Recorded on the destination DC only, in its DC coordinates.
    r.rect = RECT{x, y, x + width, y + height};
    kvwin::gdi::record(*to, std::move(r));
    return TRUE;
}

HPALETTE SelectPalette(HDC handle, HPALETTE palette, BOOL force_background)
{
    auto dc = checked_dc(handle);
    auto o = kvwin::gdi::find_object(reinterpret_cast<HGDIOBJ>(palette));
    if (!dc || !o || o->kind != Kind::palette) {
        SetLastError(ERROR_INVALID_HANDLE);
        return nullptr;
    }
    // The palette is only swapped here. Colours map through it at once, but nothing is realised
    // until RealizePalette.
    const HPALETTE previous = std::exchange(dc->palette, palette);
    dc->palette_background = force_background != FALSE;
    DcRecord r;
    r.op = DcOp::select_palette;
    r.palette = palette;
    r.background = dc->palette_background;
    kvwin::gdi::record(*dc, std::move(r));
    return previous;
}

UINT RealizePalette(HDC handle)
{
    auto dc = checked_dc(handle);
    if (!dc) {
        return GDI_ERROR;
    }
    // Realises the DC's current palette with its background flag and returns whatever count
    // realize() gives.
    const UINT placed = kvwin::gdi::realize(dc->palette, dc->palette_background);
    DcRecord r;
    r.op = DcOp::realize_palette;
    r.palette = dc->palette;
    r.background = dc->palette_background;
    kvwin::gdi::record(*dc, std::move(r));
    return placed;
}

// Gives the colour as drawing on this DC would map it through the selected palette.
COLORREF GetNearestColor(HDC handle, COLORREF color)
{
    auto dc = checked_dc(handle);
    return dc ? kvwin::gdi::shown_color(color, dc->palette) : CLR_INVALID;
}

// Text ------------------------------------------------------------------------------------

namespace {

// Captures the DC's text colours and mode at call time, so later SetTextColor calls do not alter
// past records.
void record_text(kvwin::gdi::Dc& dc, int x, int y, const RECT* rect, std::u16string text, UINT options)
{
    DcRecord r;
    r.op = DcOp::text;
    r.x = x;
    r.y = y;
    r.rect = rect != nullptr ? *rect : RECT{};
    r.text = std::move(text);
    r.text_color = dc.text_color;
    r.bk_color = dc.bk_color;
    r.bk_mode = dc.bk_mode;
    r.options = options;
    r.shown = kvwin::gdi::shown_color(dc.text_color, dc.palette);
    kvwin::gdi::record(dc, std::move(r));
}

// One line of text at (x, y): its cell filled in an OPAQUE background mode, then the glyphs.
void text_line(kvwin::gdi::Dc& dc, const kvwin::gdi::FontMetrics& font, int x, int y, std::u16string_view text,
               const Clip& clip, bool fill_cell)
{
    // Combines the caller's clip with the device clip once, for both the cell and the glyphs.
    const Clip c = kvwin::gdi::intersect(clip, kvwin::gdi::device_clip(dc));
    // The cell is as wide as the measured text and as tall as the font. It is filled only when the
    // caller asks and the DC is in OPAQUE mode.
    if (fill_cell && dc.bk_mode == OPAQUE) {
        const int width = kvwin::gdi::text_width(font, text);
        const Clip cell{x + dc.origin.x, y + dc.origin.y, x + dc.origin.x + width, y + dc.origin.y + font.height};
        const Clip area = kvwin::gdi::intersect(cell, c);
        kvwin::gdi::fill(dc, area, kvwin::gdi::pixel_of(dc, dc.bk_color));
    }
    kvwin::gdi::draw_text(*dc.surface, c, x + dc.origin.x, y + dc.origin.y, font, text,
                          kvwin::gdi::pixel_of(dc, dc.text_color));
}

// Bounds wide enough that intersecting with them leaves the device clip as the only limit.
Clip everywhere()
{
    return Clip{-(1 << 30), -(1 << 30), 1 << 30, 1 << 30};
}

// A null pointer gives empty text. A negative count means the text runs to its terminating zero.
std::u16string_view counted(LPCWSTR text, int count)
{
    if (text == nullptr) {
        return {};
    }
    if (count < 0) {
        return std::u16string_view(text);
    }
    return std::u16string_view(text, static_cast<std::size_t>(count));
}

// Text with '&' mnemonic marks: what is shown and which character is underlined.
struct Shown {
    // The text with mnemonic marks removed, as drawn and measured.
    std::u16string text;
    // Index into text of the character to underline, or npos when there is none.
    std::size_t underline = std::u16string::npos;
};

Shown without_prefixes(std::u16string_view text, bool prefixes)
{
    Shown s;
    for (std::size_t i = 0; i < text.size(); ++i) {
        // "&&" yields one '&' and "&x" marks x. A lone '&' at the end is kept as is. If several
        // marks appear, the last one wins. "Save &As && Exit" gives "Save As & Exit" with
        // underline 5.
        if (prefixes && text[i] == u'&' && i + 1 < text.size()) {
            ++i;
            if (text[i] != u'&') {
                s.underline = s.text.size();
            }
        }
        s.text += text[i];
    }
    return s;
}

struct Line {
    // A half-open range [begin, end) into the shown text.
    std::size_t begin, end;  // in the shown text
};

// Splits the shown text into lines. DT_SINGLELINE keeps everything on one line, newlines included.
// Otherwise the text breaks at each '\n', and a '\r' just before it is dropped. DT_WORDBREAK
// further splits lines wider than width at spaces. "a\r\nb" gives [0,1) and [3,4). Empty text, and
// text ending in '\n', produce a final empty line.
std::vector<Line> layout(const kvwin::gdi::FontMetrics& font, const std::u16string& text, UINT format, int width)
{
    std::vector<Line> lines;
    if ((format & DT_SINGLELINE) != 0) {
        lines.push_back({0, text.size()});
        return lines;
    }
    std::size_t start = 0;
    // The condition uses <= so that a start equal to the size still yields the empty last line.
    while (start <= text.size()) {
        std::size_t stop = text.find(u'\n', start);
        if (stop == std::u16string::npos) {
            stop = text.size();
        }
        std::size_t end = stop;
        if (end > start && text[end - 1] == u'\r') {
            --end;
        }
        std::size_t begin = start;
        // Words that do not fit go on to the next line.
        while ((format & DT_WORDBREAK) != 0 && begin < end
               && kvwin::gdi::text_width(font, std::u16string_view(text).substr(begin, end - begin)) > width) {
            // Scans back for a space such that the text before it fits. The line ends before that
            // space and the next one starts after it, so one space per break is dropped.
            std::size_t cut = end;
            while (cut > begin
                   && (text[cut - 1] != u' '
                       || kvwin::gdi::text_width(font, std::u16string_view(text).substr(begin, cut - 1 - begin))
                           > width)) {
                --cut;
            }
            // No usable space was found. The rest of the line stays whole even though it is too
            // wide.
            if (cut <= begin + 1) {
                break;  // one word longer than the line: it stays whole
            }
            lines.push_back({begin, cut - 1});
            begin = cut;
        }
        lines.push_back({begin, end});
        if (stop == text.size()) {
            break;
        }
        start = stop + 1;
    }
    return lines;
}

}  // namespace

// The per-character widths argument is ignored; glyphs use the font's own widths. A null text with
// count 0 draws only the background and is still recorded.
BOOL ExtTextOutW(HDC handle, int x, int y, UINT options, const RECT* rect, LPCWSTR text, UINT count, const INT*)
{
    auto dc = checked_dc(handle);
    if (!dc || (text == nullptr && count > 0)) {
        return FALSE;
    }
    const auto font = kvwin::gdi::font_of(*dc);
    // The count is passed as an int, so a count that does not fit counts as negative and the text
    // is read up to its terminating zero.
    const std::u16string_view s = counted(text, static_cast<int>(count));
    Clip clip = everywhere();
    // ETO_OPAQUE fills the whole rect in the background colour whatever the background mode. In
    // that case text_line does not also fill the text cell.
    if (rect != nullptr && (options & ETO_OPAQUE) != 0) {
        kvwin::gdi::fill(*dc, kvwin::gdi::to_surface(*dc, *rect), kvwin::gdi::pixel_of(*dc, dc->bk_color));
    }
    // ETO_CLIPPED limits the glyphs to the rect. The opaque fill above is always limited to the
    // rect anyway.
    if (rect != nullptr && (options & ETO_CLIPPED) != 0) {
        clip = kvwin::gdi::to_surface(*dc, *rect);
    }
    text_line(*dc, font, x, y, s, clip, (options & ETO_OPAQUE) == 0 || rect == nullptr);
    record_text(*dc, x, y, rect, std::u16string(s), options);
    return TRUE;
}

BOOL TextOutW(HDC dc, int x, int y, LPCWSTR text, int count)
{
    // A negative count is refused here, though DrawTextW treats one as a zero-terminated string.
    if (count < 0) {
        return FALSE;
    }
    return ExtTextOutW(dc, x, y, 0, nullptr, text, static_cast<UINT>(count), nullptr);
}

// Lays out the text in rect and draws it line by line, each line in its own cell and with the
// mnemonic underline if marked. It returns the total height, which is the font height times the
// number of lines. It is recorded once with the marks removed and the format flags as options.
int DrawTextW(HDC handle, LPCWSTR text, int count, RECT* rect, UINT format)
{
    auto dc = checked_dc(handle);
    if (!dc || rect == nullptr || (text == nullptr && count != 0)) {
        return 0;
    }
    const auto font = kvwin::gdi::font_of(*dc);
    const Shown shown = without_prefixes(counted(text, count), (format & DT_NOPREFIX) == 0);
    // Also the word-wrap width. A rect with zero or negative width splits at every space that can
    // be broken.
    const int width = rect->right - rect->left;
    const auto lines = layout(font, shown.text, format, width);
    const int height = font.height * static_cast<int>(lines.size());
    // DT_CALCRECT only measures. right and bottom are moved to fit the widest line and all lines,
    // and nothing is drawn or recorded.
    if ((format & DT_CALCRECT) != 0) {
        int widest = 0;
        for (const Line& l : lines) {
            widest = std::max(
                widest, kvwin::gdi::text_width(font, std::u16string_view(shown.text).substr(l.begin, l.end - l.begin)));
        }
        rect->right = rect->left + widest;
        rect->bottom = rect->top + height;
        return height;
    }
    int y = rect->top;
    // Vertical alignment applies only to single-line text. Otherwise lines always start at the
    // top.
    if ((format & DT_SINGLELINE) != 0) {
        // With top 0, bottom 30 and a 16-pixel font, the text starts at y = 7.
        if ((format & DT_VCENTER) != 0) {
            y = rect->top + (rect->bottom - rect->top - font.height) / 2;
        } else if ((format & DT_BOTTOM) != 0) {
            y = rect->bottom - font.height;
        }
    }
    // DT_NOCLIP lets text spill outside rect but still stops at the device clip.
    const Clip clip = (format & DT_NOCLIP) != 0 ? everywhere() : kvwin::gdi::to_surface(*dc, *rect);
    for (const Line& l : lines) {
        const auto part = std::u16string_view(shown.text).substr(l.begin, l.end - l.begin);
        const int line_width = kvwin::gdi::text_width(font, part);
        int x = rect->left;
        // Each line is aligned on its own. A line wider than rect gets a negative offset and
        // extends past both sides when centred.
        if ((format & DT_CENTER) != 0) {
            x = rect->left + (width - line_width) / 2;
        } else if ((format & DT_RIGHT) != 0) {
            x = rect->right - line_width;
        }
        text_line(*dc, font, x, y, part, clip, true);
        if (shown.underline >= l.begin && shown.underline < l.end) {
            const int ux = x + kvwin::gdi::text_width(font, part.substr(0, shown.underline - l.begin));
            const int uw = kvwin::gdi::text_width(font, part.substr(shown.underline - l.begin, 1));
            // The underline is a one-pixel strip one row below the baseline, as wide as the marked
            // character, and clipped like the text.
            const int uy = y + font.ascent + 1;
            kvwin::gdi::fill(
                *dc,
                kvwin::gdi::intersect(
                    clip, Clip{ux + dc->origin.x, uy + dc->origin.y, ux + uw + dc->origin.x, uy + 1 + dc->origin.y}),
                kvwin::gdi::pixel_of(*dc, dc->text_color));
        }
        y += font.height;
    }
    record_text(*dc, rect->left, rect->top, rect, shown.text, format);
    // Returned even when every line was clipped away.
    return height;
}

BOOL GetTextExtentPoint32W(HDC handle, LPCWSTR text, int count, SIZE* size)
{
    auto dc = checked_dc(handle);
    if (!dc || size == nullptr || count < 0 || (text == nullptr && count > 0)) {
        return FALSE;
    }
    const auto font = kvwin::gdi::font_of(*dc);
    // Measures the text as one line; newlines are not treated as breaks.
    size->cx = kvwin::gdi::text_width(font, counted(text, count));
    size->cy = font.height;
    return TRUE;
}

BOOL GetTextMetricsW(HDC handle, TEXTMETRICW* metrics)
{
    auto dc = checked_dc(handle);
    if (!dc || metrics == nullptr) {
        return FALSE;
    }
    const auto font = kvwin::gdi::font_of(*dc);
    *metrics = TEXTMETRICW{};
    metrics->tmHeight = font.height;
    metrics->tmAscent = font.ascent;
    // Descent is whatever remains of the height below the ascent.
    metrics->tmDescent = font.height - font.ascent;
    metrics->tmAveCharWidth = font.average;
    // The maximum width is taken as twice the average, and the weight follows the DC's bold flag.
    metrics->tmMaxCharWidth = font.average * 2;
    metrics->tmWeight = font.bold ? 700 : 400;
    metrics->tmDigitizedAspectX = 96;
    metrics->tmDigitizedAspectY = 96;
    metrics->tmFirstChar = u' ';
    metrics->tmLastChar = u'\xFFFC';
    metrics->tmDefaultChar = u'?';
    metrics->tmBreakChar = u' ';
    metrics->tmPitchAndFamily = 0x20 | 0x01;  // a proportional sans face
    return TRUE;
}

namespace kvwin {

// Returns a copy of the DC's own log, or an empty list for an unknown handle.
std::vector<DcRecord> dc_records(HDC handle)
{
    auto dc = gdi::find_dc(handle);
    return dc ? dc->records : std::vector<DcRecord>{};
}

// Clears only the DC's log; the window's shared log keeps its entries.
void clear_dc_records(HDC handle)
{
    if (auto dc = gdi::find_dc(handle)) {
        dc->records.clear();
    }
}

// Holds drawing by every DC ever obtained for the window, including ones already released, until
// it is cleared or the window is gone.
std::vector<DcRecord> window_records(HWND window)
{
    auto& t = gdi::table();
    std::lock_guard<std::mutex> guard(t.lock);
    auto it = t.window_logs.find(window);
    return it == t.window_logs.end() ? std::vector<DcRecord>{} : it->second;
}

void clear_window_records(HWND window)
{
    auto& t = gdi::table();
    std::lock_guard<std::mutex> guard(t.lock);
    t.window_logs.erase(window);
}

// The pixel pointer is into the DC's current surface. Selecting another bitmap, or creating a DC
// after a window resize, moves drawing elsewhere, so callers should read it again after such
// calls.
bool dc_surface(HDC handle, int& width, int& height, const std::uint32_t*& pixels, POINT& origin)
{
    auto dc = gdi::find_dc(handle);
    if (!dc) {
        return false;
    }
    width = dc->surface->width;
    height = dc->surface->height;
    pixels = dc->surface->pixels.data();
    origin = dc->origin;
    return true;
}

}  // namespace kvwin
