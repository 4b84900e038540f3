// Drawing a window as a person would see it (a classic grey dialog look) through device
// contexts, for PNG files; and the texts of a window for the terminal's progress line.
#include <png.h>

#include <algorithm>
#include <cmath>
#include <csetjmp>
#include <cstdio>
#include <string>

#include "gdi_internal.h"
#include "paint_internal.h"
#include "window_internal.h"
#include "win32/text.h"

namespace kvwin::detail {

namespace paint {

// Shrinks the rectangle by d on every side; a negative d grows it.
RECT inset(const RECT& r, int d)
{
    return RECT{r.left + d, r.top + d, r.right - d, r.bottom - d};
}

void fill(HDC dc, const RECT& r, int sys_color)
{
    FillRect(dc, &r, GetSysColorBrush(sys_color));
}

// The top and left lines stop one pixel short, so the top-right and bottom-left corner pixels take
// the bottom-right colour.
void border(HDC dc, const RECT& r, int top_left, int bottom_right)
{
    fill(dc, RECT{r.left, r.top, r.right - 1, r.top + 1}, top_left);
    fill(dc, RECT{r.left, r.top, r.left + 1, r.bottom - 1}, top_left);
    fill(dc, RECT{r.left, r.bottom - 1, r.right, r.bottom}, bottom_right);
    fill(dc, RECT{r.right - 1, r.top, r.right, r.bottom}, bottom_right);
}

// The outer ring is highlight over dark shadow and the inner ring is light over shadow, so light
// seems to fall from the top left; sunken swaps the colours of both rings.
void raised(HDC dc, const RECT& r)
{
    border(dc, r, COLOR_BTNHIGHLIGHT, COLOR_3DDKSHADOW);
    border(dc, inset(r, 1), COLOR_3DLIGHT, COLOR_BTNSHADOW);
}

void sunken(HDC dc, const RECT& r)
{
    border(dc, r, COLOR_BTNSHADOW, COLOR_BTNHIGHLIGHT);
    border(dc, inset(r, 1), COLOR_3DDKSHADOW, COLOR_3DLIGHT);
}

// The background stays transparent so the face drawn beneath shows through. A disabled text is
// drawn first in the highlight colour one pixel down and right, then in grey on top, which gives
// the etched look.
void text(HDC dc, const std::u16string& s, RECT r, UINT format, bool enabled, int sys_color)
{
    SetBkMode(dc, TRANSPARENT);
    if (!enabled) {
        RECT light{r.left + 1, r.top + 1, r.right + 1, r.bottom + 1};
        SetTextColor(dc, GetSysColor(COLOR_BTNHIGHLIGHT));
        DrawTextW(dc, s.c_str(), static_cast<int>(s.size()), &light, format);
        SetTextColor(dc, GetSysColor(COLOR_GRAYTEXT));
    } else {
        SetTextColor(dc, GetSysColor(sys_color));
    }
    DrawTextW(dc, s.c_str(), static_cast<int>(s.size()), &r, format);
}

// The rows are 7, 5, 3 and 1 pixels wide around cx; in a box from 0 to 20 the first row is at (20
// - 4) / 2 = 8.
void down_arrow(HDC dc, const RECT& box, int sys_color)
{
    constexpr int kRows = 4;
    const int cx = (box.left + box.right) / 2;
    const int top = (box.top + box.bottom - kRows) / 2;
    for (int row = 0; row < kRows; ++row) {
        const int half = kRows - 1 - row;
        fill(dc, RECT{cx - half - 1, top + row, cx + half, top + row + 1}, sys_color);
    }
}

// Measures with the font currently selected in the DC, so select_window_font has to run first for
// the sizes to match the drawn text.
int text_height(HDC dc)
{
    TEXTMETRICW tm{};
    GetTextMetricsW(dc, &tm);
    return tm.tmHeight;
}

int text_width(HDC dc, const std::u16string& s)
{
    SIZE size{};
    GetTextExtentPoint32W(dc, s.c_str(), static_cast<int>(s.size()), &size);
    return size.cx;
}

}  // namespace paint

}  // namespace kvwin::detail

namespace {

namespace paint = kvwin::detail::paint;

// The class name is compared without regard to case.
bool has_class(const kvwin::WindowInfo& info, const char16_t* name)
{
    return _wcsicmp(info.class_name.c_str(), name) == 0;
}

// The window rectangle moved to the origin, as window-DC coordinates need: 100,50–300,250 becomes
// 0,0–200,200.
RECT whole(const kvwin::WindowInfo& info)
{
    return RECT{0, 0, info.rect.right - info.rect.left, info.rect.bottom - info.rect.top};
}

// The text of a control without its mnemonic marks, as its extent is measured.
std::u16string without_marks(const std::u16string& s)
{
    std::u16string out;
    // "&File" gives "File" and "&&" gives "&"; a lone "&" at the end is kept.
    for (std::size_t i = 0; i < s.size(); ++i) {
        if (s[i] == u'&' && i + 1 < s.size()) {
            ++i;
        }
        out += s[i];
    }
    return out;
}

// Walks up through the parents while the windows are children, and stops at the first top-level or
// unknown window; null leaves the DC's font as it is.
HFONT font_of(HWND window)
{
    for (HWND w = window; w != nullptr; w = GetParent(w)) {
        auto found = kvwin::detail::find_window(w);
        if (!found) {
            break;
        }
        if (found->font != nullptr) {
            return found->font;
        }
        if ((found->style & WS_CHILD) == 0) {
            break;
        }
    }
    return nullptr;
}

// Fills the whole window with the face colour and draws two rings. A caption needs both WS_CAPTION
// bits, and its bar is 18 pixels high, inset on the sides and top by the left frame width.
void paint_frame(HDC dc, const kvwin::WindowInfo& info, const RECT& insets)
{
    const RECT all = whole(info);
    paint::fill(dc, all, COLOR_BTNFACE);
    paint::border(dc, all, COLOR_3DLIGHT, COLOR_3DDKSHADOW);
    paint::border(dc, paint::inset(all, 1), COLOR_BTNHIGHLIGHT, COLOR_BTNSHADOW);
    if ((info.style & WS_CAPTION) != WS_CAPTION) {
        return;
    }
    const int side = insets.left;
    const RECT bar{side, side, all.right - side, side + 18};
    // An unowned window is drawn with the active caption colour even when it is not the active
    // window.
    paint::fill(dc, bar,
                GetActiveWindow() == info.handle || info.owner == nullptr ? COLOR_ACTIVECAPTION
                                                                          : COLOR_INACTIVECAPTION);
    kvwin::gdi::set_bold(dc, true);
    // The right end stops 22 pixels short so the title does not run under the close box.
    paint::text(dc, info.text, RECT{bar.left + 4, bar.top, bar.right - 22, bar.bottom},
                DT_LEFT | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX, true, COLOR_CAPTIONTEXT);
    kvwin::gdi::set_bold(dc, false);
    if ((info.style & WS_SYSMENU) != 0) {
        // The close box: a small raised button with a cross.
        const RECT box{bar.right - 18, bar.top + 2, bar.right - 2, bar.bottom - 2};
        paint::fill(dc, box, COLOR_BTNFACE);
        paint::raised(dc, box);
        SelectObject(dc, GetStockObject(BLACK_PEN));
        // Each diagonal is drawn twice, one pixel apart, to make the cross two pixels thick.
        for (int d = 0; d < 2; ++d) {
            MoveToEx(dc, box.left + 4 + d, box.top + 3, nullptr);
            LineTo(dc, box.right - 5 + d, box.bottom - 4);
            MoveToEx(dc, box.right - 6 + d, box.top + 3, nullptr);
            LineTo(dc, box.left + 3 + d, box.bottom - 4);
        }
    }
}

// Draws nothing when the bitmap's size and pixels can't be read. When centred, a bitmap larger
// than r starts left of or above it. The bitmap is copied only if it could be selected, and the
// old object is put back before the memory DC is deleted.
void paint_bitmap(HDC dc, HBITMAP bitmap, const RECT& r, bool center)
{
    int bw = 0, bh = 0;
    const std::uint32_t* pixels = nullptr;
    if (!kvwin::bitmap_pixels(bitmap, bw, bh, pixels)) {
        return;
    }
    HDC memory = CreateCompatibleDC(dc);
    HGDIOBJ previous = SelectObject(memory, bitmap);
    const int x = center ? r.left + (r.right - r.left - bw) / 2 : r.left;
    const int y = center ? r.top + (r.bottom - r.top - bh) / 2 : r.top;
    if (previous != nullptr) {
        BitBlt(dc, x, y, bw, bh, memory, 0, 0, SRCCOPY);
        SelectObject(memory, previous);
    }
    DeleteDC(memory);
}

// The state bits an owner-drawn control is drawn with.
UINT owner_state(const kvwin::WindowInfo& info)
{
    return (info.enabled ? 0u : ODS_DISABLED) | (info.focused ? ODS_FOCUS : 0u);
}

// The owner gets the control's id, its client rectangle and the target DC, and is asked to draw
// the whole item.
void draw_by_owner(HDC dc, const kvwin::WindowInfo& info, UINT type, UINT state)
{
    DRAWITEMSTRUCT d{};
    d.CtlType = type;
    d.CtlID = static_cast<UINT>(info.id);
    d.itemAction = ODA_DRAWENTIRE;
    d.itemState = state;
    d.hwndItem = info.handle;
    d.hDC = dc;
    d.rcItem = info.client;
    kvwin::detail::owner_draw(info.handle, d);
}

// Image and owner-drawn styles return early; SS_ICON draws nothing. The other types fall through
// to the text drawing below.
void paint_static(HDC dc, const kvwin::WindowInfo& info, const RECT& r)
{
    const DWORD type = info.style & SS_TYPEMASK;
    switch (type) {
    case SS_BITMAP:
        if (info.image != nullptr) {
            paint_bitmap(dc, info.image, r, (info.style & SS_CENTERIMAGE) != 0);
        }
        return;
    case SS_BLACKRECT: paint::fill(dc, r, COLOR_WINDOWFRAME); return;
    case SS_GRAYRECT: paint::fill(dc, r, COLOR_BTNSHADOW); return;
    case SS_WHITERECT: paint::fill(dc, r, COLOR_WINDOW); return;
    case SS_BLACKFRAME: FrameRect(dc, &r, GetSysColorBrush(COLOR_WINDOWFRAME)); return;
    case SS_OWNERDRAW: draw_by_owner(dc, info, ODT_STATIC, info.enabled ? 0u : ODS_DISABLED); return;
    case SS_ICON: return;
    default: break;
    }
    // The later tests override the earlier ones; SS_CENTERIMAGE turns any text style into a single
    // line centred vertically.
    UINT format = DT_LEFT | DT_WORDBREAK;
    if (type == SS_CENTER)
        format = DT_CENTER | DT_WORDBREAK;
    if (type == SS_RIGHT)
        format = DT_RIGHT | DT_WORDBREAK;
    if (type == SS_LEFTNOWORDWRAP || type == SS_SIMPLE)
        format = DT_LEFT | DT_SINGLELINE;
    if ((info.style & SS_CENTERIMAGE) != 0)
        format = (format & ~DT_WORDBREAK) | DT_SINGLELINE | DT_VCENTER;
    if ((info.style & SS_NOPREFIX) != 0)
        format |= DT_NOPREFIX;
    // A changed text is drawn over what the old one left.
    paint::fill(dc, r, COLOR_BTNFACE);
    if ((info.style & SS_SUNKEN) != 0) {
        paint::border(dc, r, COLOR_BTNSHADOW, COLOR_BTNHIGHLIGHT);
    }
    paint::text(dc, info.text, r, format, info.enabled);
}

// A default button gets an extra outer frame and the rest moves in one pixel. A pushed one gets a
// flat shadow frame and its label shifts one pixel down and right; the focus rectangle sits 3
// pixels inside.
void paint_push_button(HDC dc, const kvwin::WindowInfo& info, RECT r)
{
    paint::fill(dc, r, COLOR_BTNFACE);
    // The pushed state is asked of the button's own window procedure through BM_GETSTATE.
    const bool pushed = (SendMessageW(info.handle, BM_GETSTATE, 0, 0) & BST_PUSHED) != 0;
    if ((info.style & BS_TYPEMASK) == BS_DEFPUSHBUTTON) {
        FrameRect(dc, &r, GetSysColorBrush(COLOR_WINDOWFRAME));
        r = paint::inset(r, 1);
    }
    if (pushed) {
        FrameRect(dc, &r, GetSysColorBrush(COLOR_BTNSHADOW));
    } else {
        paint::raised(dc, r);
    }
    const int shift = pushed ? 1 : 0;
    const RECT label{r.left + shift, r.top + shift, r.right + shift, r.bottom + shift};
    paint::text(dc, info.text, label, DT_CENTER | DT_VCENTER | DT_SINGLELINE, info.enabled);
    if (info.focused) {
        const RECT focus = paint::inset(r, 3);
        DrawFocusRect(dc, &focus);
    }
}

void paint_owner_button(HDC dc, const kvwin::WindowInfo& info)
{
    const bool pushed = (SendMessageW(info.handle, BM_GETSTATE, 0, 0) & BST_PUSHED) != 0;
    draw_by_owner(dc, info, ODT_BUTTON, owner_state(info) | (pushed ? ODS_SELECTED : 0u));
}

// A filled disc by rows, centred in a square of the given side.
void disc(HDC dc, int left, int top, int side, int sys_color)
{
    const double radius = side / 2.0;
    for (int row = 0; row < side; ++row) {
        const double dy = row + 0.5 - radius;
        const double half = std::sqrt(std::max(0.0, radius * radius - dy * dy));
        const int from = static_cast<int>(std::lround(radius - half));
        const int to = static_cast<int>(std::lround(radius + half));
        if (to > from) {
            paint::fill(dc, RECT{left + from, top + row, left + to, top + row + 1}, sys_color);
        }
    }
}

// The 13-pixel box is centred vertically. A radio is three layered discs (a shadow, a highlight
// shifted one pixel, then the field) plus a 4-pixel dot when it is checked. A check box is a
// sunken square with a tick, drawn grey for the indeterminate state.
void paint_check(HDC dc, const kvwin::WindowInfo& info, const RECT& r, bool radio)
{
    constexpr int box = 13;
    paint::fill(dc, r, COLOR_BTNFACE);
    const int top = r.top + (r.bottom - r.top - box) / 2;
    const int field = info.enabled ? COLOR_WINDOW : COLOR_BTNFACE;
    const int ink = info.enabled ? COLOR_WINDOWTEXT : COLOR_GRAYTEXT;
    if (radio) {
        disc(dc, r.left, top, box - 1, COLOR_BTNSHADOW);
        disc(dc, r.left + 1, top + 1, box - 1, COLOR_BTNHIGHLIGHT);
        disc(dc, r.left + 1, top + 1, box - 3, field);
        if (info.check == BST_CHECKED) {
            disc(dc, r.left + 4, top + 4, 4, ink);
        }
    } else {
        const RECT square{r.left, top, r.left + box, top + box};
        paint::fill(dc, square, field);
        paint::sunken(dc, square);
        if (info.check != BST_UNCHECKED) {
            // The tick: three pixels thick, down to the right then up.
            HPEN pen = CreatePen(PS_SOLID, 1, GetSysColor(info.check == BST_INDETERMINATE ? COLOR_GRAYTEXT : ink));
            // The pen is taken out of the DC before it is deleted, so the DC never holds a deleted
            // pen.
            HGDIOBJ previous = SelectObject(dc, pen);
            for (int d = 0; d < 3; ++d) {
                MoveToEx(dc, square.left + 3, square.top + 5 + d, nullptr);
                LineTo(dc, square.left + 5, square.top + 7 + d);
                LineTo(dc, square.left + 10, square.top + 2 + d);
            }
            SelectObject(dc, previous);
            DeleteObject(pen);
        }
    }
    RECT label{r.left + box + 4, r.top, r.right, r.bottom};
    paint::text(dc, info.text, label, DT_LEFT | DT_VCENTER | DT_SINGLELINE, info.enabled);
    if (info.focused) {
        const int width = paint::text_width(dc, without_marks(info.text));
        const int h = paint::text_height(dc);
        const int y = r.top + (r.bottom - r.top - h) / 2;
        // The focus rectangle hugs the measured label, one pixel around it, and is clipped at the
        // control's right edge.
        const RECT focus{label.left - 1, y - 1, std::min<LONG>(label.left + width + 1, r.right), y + h + 1};
        DrawFocusRect(dc, &focus);
    }
}

// The frame's top runs through the middle of the caption text.
void paint_group(HDC dc, const kvwin::WindowInfo& info, const RECT& r)
{
    const int h = paint::text_height(dc);
    const RECT frame{r.left, r.top + h / 2, r.right - 1, r.bottom - 1};
    FrameRect(dc, &frame, GetSysColorBrush(COLOR_BTNSHADOW));
    const RECT light{frame.left + 1, frame.top + 1, frame.right + 1, frame.bottom + 1};
    FrameRect(dc, &light, GetSysColorBrush(COLOR_BTNHIGHLIGHT));
    // Shadow, then highlight one pixel down and right, then shadow again, so the shadow wins where
    // the two frames overlap and the line looks etched.
    FrameRect(dc, &frame, GetSysColorBrush(COLOR_BTNSHADOW));
    if (!info.text.empty()) {
        const int width = paint::text_width(dc, without_marks(info.text));
        const RECT label{r.left + 8, r.top, std::min<LONG>(r.left + 8 + width + 4, r.right - 2), r.top + h};
        // Filling the label area with the face cuts the frame line behind the caption.
        paint::fill(dc, label, COLOR_BTNFACE);
        paint::text(dc, info.text, RECT{label.left + 2, label.top, label.right, label.bottom}, DT_LEFT | DT_SINGLELINE,
                    info.enabled);
    }
}

// Only the frame is drawn when there is no bar state, the range is empty or the inner area has no
// width. The filled width is (position - min) * inner width / span: 30 in 0–100 across 200 pixels
// gives 60.
void paint_progress(HDC dc, const kvwin::WindowInfo& info, const RECT& r)
{
    paint::fill(dc, r, COLOR_BTNFACE);
    paint::border(dc, r, COLOR_BTNSHADOW, COLOR_BTNHIGHLIGHT);
    const int left = r.left + 2, top = r.top + 2, right = r.right - 2, bottom = r.bottom - 2;
    if (!info.progress || info.progress->max <= info.progress->min || right <= left) {
        return;
    }
    const auto& bar = *info.progress;
    const long long span = static_cast<long long>(bar.max) - bar.min;
    const int filled = static_cast<int>((static_cast<long long>(bar.position - bar.min) * (right - left)) / span);
    if ((info.style & PBS_SMOOTH) != 0) {
        paint::fill(dc, RECT{left, top, left + filled, bottom}, COLOR_HIGHLIGHT);
        return;
    }
    // The classic bar is made of blocks.
    const int block = std::max(2, (bottom - top) * 2 / 3);
    for (int x = left; x < left + filled; x += block + 2) {
        paint::fill(dc, RECT{x, top, std::min(x + block, left + filled), bottom}, COLOR_HIGHLIGHT);
    }
}

void paint_button(HDC dc, const kvwin::WindowInfo& info, const RECT& r)
{
    switch (info.style & BS_TYPEMASK) {
    case BS_PUSHBUTTON:
    case BS_DEFPUSHBUTTON: paint_push_button(dc, info, r); break;
    case BS_OWNERDRAW: paint_owner_button(dc, info); break;
    case BS_GROUPBOX: paint_group(dc, info, r); break;
    case BS_RADIOBUTTON:
    case BS_AUTORADIOBUTTON: paint_check(dc, info, r, true); break;
    // Every other button type, such as the three-state ones, is drawn as a check box.
    default: paint_check(dc, info, r, false); break;
    }
}

// Forgets what was drawn on a window and its children: a hidden one then shows nothing.
void forget_drawing(HWND window)
{
    // Clears the window's own records first, then recurses through its children.
    kvwin::clear_window_records(window);
    if (const auto info = kvwin::window_info(window)) {
        for (HWND child : info->children) {
            forget_drawing(child);
        }
    }
}

}  // namespace

namespace kvwin::detail {

// A control without a parent draws nothing; the control's id goes in wParam and the item in
// lParam.
void owner_draw(HWND control, DRAWITEMSTRUCT& item)
{
    if (const HWND parent = GetParent(control)) {
        SendMessageW(parent, WM_DRAWITEM, item.CtlID, reinterpret_cast<LPARAM>(&item));
    }
}

// A top-level window always has a non-client part; a child has one only when it has insets.
bool has_nonclient(HWND window)
{
    auto w = find_window(window);
    return w && ((w->style & WS_CHILD) == 0 || w->insets.left > 0 || w->insets.top > 0);
}

void paint_nonclient(HWND window, HDC dc)
{
    const auto info = window_info(window);
    auto w = find_window(window);
    if (!info || !w) {
        return;
    }
    // A top-level window gets the full frame and caption, sized by its insets.
    if ((info->style & WS_CHILD) == 0) {
        paint_frame(dc, *info, w->insets);
        return;
    }
    // A child's border: sunken with a client edge, else a plain line that looks sunken.
    const RECT all = whole(*info);
    if ((info->ex_style & WS_EX_CLIENTEDGE) != 0) {
        paint::sunken(dc, all);
    } else if ((info->style & WS_BORDER) != 0) {
        paint::border(dc, all, COLOR_BTNSHADOW, COLOR_BTNHIGHLIGHT);
    }
}

void erase_background(HWND window, HDC dc)
{
    auto w = find_window(window);
    if (!w) {
        return;
    }
    RECT client{};
    GetClientRect(window, &client);
    // A dialog always gets the face colour, whatever its class brush; with no brush and no dialog
    // nothing is erased.
    if (w->is_dialog) {
        paint::fill(dc, client, COLOR_BTNFACE);
    } else if (w->window_class->background != nullptr) {
        FillRect(dc, &client, w->window_class->background);
    }
}

// The previous font is not restored, so the font stays selected for the rest of the paint step.
void select_window_font(HWND window, HDC dc)
{
    if (HFONT font = font_of(window)) {
        SelectObject(dc, font);
    }
}

// Classes other than statics, progress bars and buttons are left undrawn.
void paint_standard(HWND window, HDC dc)
{
    const auto info = window_info(window);
    if (!info) {
        return;
    }
    const RECT r = info->client;
    if (has_class(*info, WC_STATICW)) {
        paint_static(dc, *info, r);
    } else if (has_class(*info, PROGRESS_CLASSW)) {
        paint_progress(dc, *info, r);
    } else if (has_class(*info, WC_BUTTONW)) {
        paint_button(dc, *info, r);
    }
}

}  // namespace kvwin::detail

namespace kvwin {

// Returns nothing when the window is gone or its placement is unknown.
std::optional<Image> render_window(HWND window)
{
    gdi::Placement place;
    if (!IsWindow(window) || !gdi::placement(window, place)) {
        return std::nullopt;
    }
    // Drawn whether or not it is visible (a person asked to see it), every window through the
    // paint step, so that what owners draw is in the picture.
    forget_drawing(window);
    detail::paint_tree(window, true);
    // The picture is read back from the window DC that the paint step drew into.
    HDC dc = GetWindowDC(window);
    int width = 0, height = 0;
    const std::uint32_t* pixels = nullptr;
    POINT origin{};
    Image image;
    if (dc_surface(dc, width, height, pixels, origin)) {
        // The picture is at least one pixel each way and starts out in the face colour, so any
        // part outside the DC's surface stays grey.
        image.width = std::max<int>(place.window.right - place.window.left, 1);
        image.height = std::max<int>(place.window.bottom - place.window.top, 1);
        image.pixels.assign(static_cast<std::size_t>(image.width) * static_cast<std::size_t>(image.height),
                            gdi::to_pixel(GetSysColor(COLOR_BTNFACE)));
        for (int y = 0; y < image.height; ++y) {
            for (int x = 0; x < image.width; ++x) {
                // The origin maps the window's top left onto the surface, and each pixel is
                // range-checked before it is read.
                const int sx = origin.x + x, sy = origin.y + y;
                if (sx >= 0 && sy >= 0 && sx < width && sy < height) {
                    image.pixels[static_cast<std::size_t>(y) * static_cast<std::size_t>(image.width)
                                 + static_cast<std::size_t>(x)] =
                        pixels[static_cast<std::size_t>(sy) * static_cast<std::size_t>(width)
                               + static_cast<std::size_t>(sx)];
                }
            }
        }
    }
    ReleaseDC(window, dc);
    return image;
}

std::optional<POINT> client_on_picture(HWND window)
{
    gdi::Placement place;
    if (!gdi::placement(window, place)) {
        return std::nullopt;
    }
    // The client area's top-left corner as the placement reports it.
    return POINT{place.client.left, place.client.top};
}

// Rejects an empty image or a pixel count that doesn't match width times height before it opens
// the file.
bool write_png(const Image& image, const std::string& path)
{
    if (image.width <= 0 || image.height <= 0
        || image.pixels.size() != static_cast<std::size_t>(image.width) * static_cast<std::size_t>(image.height)) {
        return false;
    }
    std::FILE* file = std::fopen(path.c_str(), "wb");
    if (file == nullptr) {
        return false;
    }
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png != nullptr ? png_create_info_struct(png) : nullptr;
    if (png == nullptr || info == nullptr) {
        png_destroy_write_struct(&png, &info);
        std::fclose(file);
        return false;
    }
    std::vector<png_byte> row(static_cast<std::size_t>(image.width) * 3);
    // libpng jumps back here on any error in the writing calls below, and then the structures are
    // freed and the file closed.
    if (setjmp(png_jmpbuf(png)) != 0) {
        png_destroy_write_struct(&png, &info);
        std::fclose(file);
        return false;
    }
    png_init_io(png, file);
    png_set_IHDR(png, info, static_cast<png_uint_32>(image.width), static_cast<png_uint_32>(image.height), 8,
                 PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    for (int y = 0; y < image.height; ++y) {
        for (int x = 0; x < image.width; ++x) {
            const std::uint32_t p = image.pixels[static_cast<std::size_t>(y) * static_cast<std::size_t>(image.width)
                                                 + static_cast<std::size_t>(x)];
            // Pixels are 0x00RRGGBB: 0x00336699 gives the bytes 0x33, 0x66 and 0x99.
            row[static_cast<std::size_t>(x) * 3] = static_cast<png_byte>(p >> 16);
            row[static_cast<std::size_t>(x) * 3 + 1] = static_cast<png_byte>(p >> 8);
            row[static_cast<std::size_t>(x) * 3 + 2] = static_cast<png_byte>(p);
        }
        png_write_row(png, row.data());
    }
    png_write_end(png, info);
    png_destroy_write_struct(&png, &info);
    // Success depends on the final close, so an error flushing the last data counts as failure.
    return std::fclose(file) == 0;
}

namespace detail {

// The texts and bars of a window from top to bottom; bars only when width > 0.
std::string progress_summary(HWND window, int width, bool with_bars, bool& has_bar)
{
    // Only direct, visible children are looked at; has_bar is set even when with_bars leaves the
    // bars out, so a caller can still tell that a bar exists.
    has_bar = false;
    const auto top = window_info(window);
    if (!top) {
        return {};
    }
    struct Item {
        LONG top, left;
        std::string text;
    };
    std::vector<Item> items;
    for (HWND child : top->children) {
        const auto c = window_info(child);
        if (!c || !c->visible) {
            continue;
        }
        if (c->progress) {
            has_bar = true;
            if (!with_bars) {
                continue;
            }
            const auto& p = *c->progress;
            const long long span = static_cast<long long>(p.max) - p.min;
            // Range 0–200, position 50 and width 20 give 25% and 5 marks: "[#####               ]
            // 25%".
            const int percent =
                span > 0 ? static_cast<int>((static_cast<long long>(p.position - p.min) * 100) / span) : 0;
            const int marks =
                span > 0 ? static_cast<int>((static_cast<long long>(p.position - p.min) * width) / span) : 0;
            std::string bar = '[' + std::string(static_cast<std::size_t>(marks), '#')
                + std::string(static_cast<std::size_t>(width - marks), ' ') + "] " + std::to_string(percent) + "%";
            items.push_back({c->rect.top, c->rect.left, std::move(bar)});
        } else if (_wcsicmp(c->class_name.c_str(), WC_STATICW) == 0 && (c->style & SS_TYPEMASK) != SS_BITMAP
                   && !c->text.empty()) {
            items.push_back({c->rect.top, c->rect.left, to_utf8(c->text)});
        }
    }
    // Items are ordered top to bottom, then left to right; the stable sort keeps the children's
    // order for equal positions.
    std::stable_sort(items.begin(), items.end(),
                     [](const Item& a, const Item& b) { return a.top != b.top ? a.top < b.top : a.left < b.left; });
    // The window's title comes first, then ": " before the first item and a single space between
    // the rest.
    std::string line = to_utf8(top->text);
    const char* separator = ": ";
    for (const Item& item : items) {
        line += separator;
        line += item.text;
        separator = " ";
    }
    return line;
}

}  // namespace detail

std::string progress_line(HWND window, int width)
{
    bool has_bar = false;
    // The bar is at least one mark wide, and the line is empty when the window shows no progress
    // bar.
    std::string line = detail::progress_summary(window, std::max(width, 1), true, has_bar);
    return has_bar ? line : std::string();
}

}  // namespace kvwin
