// The trackbar (slider) of the common controls, "msctls_trackbar32": range, position, tic
// frequency, page and line sizes; keys and drags tell the parent with WM_HSCROLL or
// WM_VSCROLL, the end of a drag or click with NM_RELEASEDCAPTURE, and painting asks the
// parent through NM_CUSTOMDRAW.
#include <algorithm>
#include <cmath>

#include "paint_internal.h"
#include "window_internal.h"

namespace kvwin::detail {

namespace {

// Per-control state of one trackbar, reached through control_state<TrackbarState>. The defaults
// give a range of 0 to 100 with the position at 0. The page is 20, which is a fifth of that range
// and agrees with refresh_page_size, and the line is 1.
struct TrackbarState : ControlState {
    int min = 0;
    int max = 100;
    // Each write in this file passes through clamp_position, so the position stays within min and
    // max. Examples are set_position and the re-clamp in set_range.
    int position = 0;
    // Read only under TBS_AUTOTICKS. A value of zero or below adds no tics between the ends.
    int tic_frequency = 1;
    int page_size = 20;
    bool page_size_set = false;  // until TBM_SETPAGESIZE the page is a fifth of the range
    int line_size = 1;
    // Kept in the order they were added, duplicates included. Each was inside the range when
    // TBM_SETTIC accepted it, but a later range change does not drop it, so draw_tics clamps each
    // one before drawing.
    std::vector<int> tics;  // TBM_SETTIC
    // The selection ends are stored as given, with no clamping or ordering, and read back through
    // TBM_GETSELSTART and TBM_GETSELEND.
    int selection_start = 0;
    int selection_end = 0;
    // Set only after a press on the thumb, which also sets captured. button_up and
    // WM_CAPTURECHANGED clear both together.
    bool dragging = false;  // the thumb is held
    bool captured = false;  // the mouse is held on the control
};

// The channel's ends keep half a thumb of room on each side.
constexpr int kThumbHalf = 5;
// The channel runs from pixel 8 to the extent minus 8. This leaves room for half the thumb plus a
// 3-pixel gap at each end.
constexpr int kChannelMargin = kThumbHalf + 3;

bool vertical(const Window& w)
{
    return (w.style & TBS_VERT) != 0;
}

int extent(const Window& w)
{
    // The length along the channel comes from the whole window rectangle, not the client area.
    return vertical(w) ? w.rect.bottom - w.rect.top : w.rect.right - w.rect.left;
}

int clamp_position(const TrackbarState& s, long long value)
{
    // The upper bound is max(min, max) so that std::clamp never gets a high bound below its low
    // one. With an inverted range every value collapses to min. The long long argument lets
    // callers add a line or page size without overflowing int first.
    return static_cast<int>(std::clamp<long long>(value, s.min, std::max(s.min, s.max)));
}

// Pixel along the channel for a position, and back (rounded to the nearest).
int pixel_of(const Window& w, const TrackbarState& s, int position)
{
    // For example, a window 116 wide gives a length of 100. With range 0 to 100, position 25 maps
    // to 8 + 25 = 33. Both std::max(1, …) guards avoid dividing by zero, for a control narrower
    // than its margins or for a range with min equal to max.
    const int length = std::max(1, extent(w) - 2 * kChannelMargin);
    const int range = std::max(1, s.max - s.min);
    return kChannelMargin + static_cast<int>(std::lround(static_cast<double>(position - s.min) * length / range));
}

int position_at(const Window& w, const TrackbarState& s, int pixel)
{
    const int length = std::max(1, extent(w) - 2 * kChannelMargin);
    const int range = s.max - s.min;
    // This is the inverse of pixel_of. Pixel 33 with length 100 and range 100 gives 25. Pixels
    // inside the left or top margin give negative offsets that clamp to min, and pixels past the
    // far margin clamp to max.
    const double at = static_cast<double>(pixel - kChannelMargin) * range / length;
    return clamp_position(s, s.min + std::lround(at));
}

int along(const Window& w, LPARAM point)
{
    // The SHORT cast keeps coordinates negative when the captured mouse is left of or above the
    // control. Without it they would read as large positive values.
    return vertical(w) ? static_cast<SHORT>(HIWORD(point)) : static_cast<SHORT>(LOWORD(point));
}

void refresh_page_size(TrackbarState& s)
{
    if (!s.page_size_set) {
        // For example, range 0 to 100 gives 20, and range 0 to 3 gives 0, raised to 1. Once
        // TBM_SETPAGESIZE has run, range changes leave the page alone.
        s.page_size = std::max(1, (s.max - s.min) / 5);
    }
}

// The program's changes repaint only when asked to (wParam TRUE); a person's always do.
void set_position(HWND window, TrackbarState& s, long long value, bool redraw = true)
{
    // An unchanged position changes nothing and requests no repaint.
    const int position = clamp_position(s, value);
    if (position != s.position) {
        s.position = position;
        if (redraw) {
            invalidate(window);
        }
    }
}

void set_range(HWND window, TrackbarState& s, int min, int max, bool redraw)
{
    // An identical range returns at once, even when a redraw was asked for.
    if (min == s.min && max == s.max) {
        return;
    }
    s.min = min;
    s.max = max;
    // The page is recomputed from the new range before the position is pulled into it. This
    // re-clamp sends no scroll notification to the parent.
    refresh_page_size(s);
    s.position = clamp_position(s, s.position);
    if (redraw) {
        invalidate(window);
    }
}

void scroll(HWND window, const Window& w, int code, int position)
{
    if (w.parent == nullptr) {
        return;
    }
    // The low word holds the code and the high word the position. Only TB_THUMBTRACK and
    // TB_THUMBPOSITION pass a real position; the other callers pass 0. lParam carries the trackbar
    // handle.
    SendMessageW(w.parent, vertical(w) ? WM_VSCROLL : WM_HSCROLL,
                 MAKELONG(static_cast<WORD>(code), static_cast<WORD>(position)), reinterpret_cast<LPARAM>(window));
}

void released_capture(HWND window)
{
    NMHDR header{};
    // notify_parent fills in the sender, the id and the code, so an empty header is enough.
    notify_parent(window, header, NM_RELEASEDCAPTURE);
}

// A navigation key moves the position and tells the parent; at the end of the range the
// key does nothing.
LRESULT key_down(HWND window, const Window& w, TrackbarState& s, UINT key)
{
    int code = 0;
    // long long lets the line or page size be added without int overflow before clamp_position.
    long long target = s.position;
    switch (key) {
    case VK_LEFT:
    case VK_UP:
        code = TB_LINEUP;
        target -= s.line_size;
        break;
    case VK_RIGHT:
    case VK_DOWN:
        code = TB_LINEDOWN;
        target += s.line_size;
        break;
    case VK_PRIOR:
        code = TB_PAGEUP;
        target -= s.page_size;
        break;
    case VK_NEXT:
        code = TB_PAGEDOWN;
        target += s.page_size;
        break;
    case VK_HOME:
        code = TB_TOP;
        target = s.min;
        break;
    case VK_END:
        code = TB_BOTTOM;
        target = s.max;
        break;
    // Keys other than the eight navigation keys return without moving or notifying.
    default: return 0;
    }
    // For example, at max 100 the Right key targets 101, which clamps back to 100. Nothing
    // changes, so no WM_HSCROLL is sent.
    if (clamp_position(s, target) == s.position) {
        return 0;
    }
    set_position(window, s, target);
    // The parent hears of the move only after the position is stored, so TBM_GETPOS already gives
    // the new value. The message's position word is 0 for these codes.
    scroll(window, w, code, 0);
    return 0;
}

bool navigation_key(WPARAM key)
{
    return key == VK_LEFT || key == VK_UP || key == VK_RIGHT || key == VK_DOWN || key == VK_PRIOR || key == VK_NEXT
        || key == VK_HOME || key == VK_END;
}

// The mouse on the thumb holds it; elsewhere on the channel it pages towards the point.
LRESULT button_down(HWND window, const Window& w, TrackbarState& s, LPARAM point)
{
    // Focus and capture are taken on every press, so the later moves and the release come here
    // even when the mouse leaves the control.
    SetFocus(window);
    SetCapture(window);
    s.captured = true;
    const int at = along(w, point);
    const int thumb = pixel_of(w, s, s.position);
    // The thumb is hit within kThumbHalf (5) pixels on either side. With the thumb at 33, presses
    // from 28 to 38 grab it.
    if (std::abs(at - thumb) <= kThumbHalf) {
        s.dragging = true;
        invalidate(window);
        return 0;
    }
    // A press beside the thumb moves one page towards the press point once, with a single
    // TB_PAGEUP or TB_PAGEDOWN. The button stays captured but does not drag.
    const bool up = at < thumb;
    set_position(window, s, static_cast<long long>(s.position) + (up ? -s.page_size : s.page_size));
    scroll(window, w, up ? TB_PAGEUP : TB_PAGEDOWN, 0);
    return 0;
}

LRESULT mouse_move(HWND window, const Window& w, TrackbarState& s, LPARAM point)
{
    // Moves matter only while the thumb is held. After a paging press, moves are ignored until the
    // release.
    if (!s.dragging) {
        return 0;
    }
    const int position = position_at(w, s, along(w, point));
    // TB_THUMBTRACK is sent only when the pixel maps to a different position, and it carries that
    // new position.
    if (position != s.position) {
        set_position(window, s, position);
        scroll(window, w, TB_THUMBTRACK, position);
    }
    return 0;
}

LRESULT button_up(HWND window, const Window& w, TrackbarState& s)
{
    // A release without a press that captured here does nothing.
    if (!s.captured) {
        return 0;
    }
    if (s.dragging) {
        // The order is TB_THUMBPOSITION (only after a drag), then TB_ENDTRACK, then the capture is
        // released, then NM_RELEASEDCAPTURE is sent.
        scroll(window, w, TB_THUMBPOSITION, s.position);
    }
    scroll(window, w, TB_ENDTRACK, 0);
    // The flags are cleared before ReleaseCapture. Its WM_CAPTURECHANGED then finds captured false
    // and does not clear and repaint a second time.
    s.dragging = false;
    s.captured = false;
    invalidate(window);
    // A scroll handler may have moved the capture elsewhere. Only a capture still held here is
    // released.
    if (GetCapture() == window) {
        ReleaseCapture();
    }
    released_capture(window);
    return 0;
}

RECT part_rect(const Window& w, const TrackbarState& s, DWORD part)
{
    // Laid out along the channel; a vertical trackbar has it turned across.
    const int length = extent(w);
    // The thickness across the channel is the height of a horizontal control or the width of a
    // vertical one.
    const int across = vertical(w) ? w.rect.right - w.rect.left : w.rect.bottom - w.rect.top;
    const int thumb = pixel_of(w, s, s.position);
    RECT r{};
    switch (part) {
    // In the horizontal layout, relative to the window origin, the channel is at rows 8 to 12 and
    // the thumb spans rows 2 to 20. The tic area runs from row 22 to the far edge.
    case TBCD_CHANNEL: r = RECT{kChannelMargin, 8, length - kChannelMargin, 12}; break;
    case TBCD_THUMB: r = RECT{thumb - kThumbHalf, 2, thumb + kThumbHalf + 1, 20}; break;
    default: r = RECT{kChannelMargin, 22, length - kChannelMargin, across}; break;
    }
    if (vertical(w)) {
        // For a vertical control x and y are swapped. The channel then becomes columns 8 to 12 and
        // runs from the margin to the length minus the margin down the window.
        r = RECT{r.top, r.left, r.bottom, r.right};
    }
    return r;
}

// Where the tics are: the ends, then every tic frequency from the start with TBS_AUTOTICKS,
// else the tics the program set; none with TBS_NOTICKS.
std::vector<int> tic_positions(const Window& w, const TrackbarState& s)
{
    if ((w.style & TBS_NOTICKS) != 0) {
        return {};
    }
    // The two ends are always listed, so TBM_GETNUMTICS counts them. An explicit tic set at min or
    // max therefore appears twice.
    std::vector<int> at{s.min, s.max};
    if ((w.style & TBS_AUTOTICKS) != 0) {
        if (s.tic_frequency > 0) {
            // For example, range 0 to 10 with frequency 3 adds 3, 6 and 9; the loop stops before
            // max. The long long counter cannot overflow when stepping near the int limit.
            for (long long p = static_cast<long long>(s.min) + s.tic_frequency; p < s.max; p += s.tic_frequency) {
                at.push_back(static_cast<int>(p));
            }
        }
    } else {
        at.insert(at.end(), s.tics.begin(), s.tics.end());
    }
    return at;
}

int tic_count(const Window& w, const TrackbarState& s)
{
    // The vector is rebuilt on each call, and its size includes the two ends.
    return static_cast<int>(tic_positions(w, s).size());
}

void draw_tics(HDC dc, const Window& w, const TrackbarState& s)
{
    const RECT area = part_rect(w, s, TBCD_TICS);
    for (const int position : tic_positions(w, s)) {
        const int at = pixel_of(w, s, clamp_position(s, position));
        // End tics are 4 pixels long and the others 3. An explicit tic equal to an end is drawn as
        // an end tic.
        const bool end = position == s.min || position == s.max;
        const int length = end ? 4 : 3;
        const RECT tic = vertical(w) ? RECT{area.left, at, area.left + length, at + 1}
                                     : RECT{at, area.top, at + 1, area.top + length};
        paint::fill(dc, tic, COLOR_BTNTEXT);
    }
}

// The classic thumb: a raised block pointing at the tics.
void draw_thumb(HDC dc, const Window& w, const TrackbarState& s)
{
    const RECT r = part_rect(w, s, TBCD_THUMB);
    // A held thumb is drawn with the lighter face.
    const int face = s.dragging ? COLOR_3DLIGHT : COLOR_BTNFACE;
    if (vertical(w)) {
        paint::fill(dc, r, face);
        paint::raised(dc, r);
        return;
    }
    // The horizontal thumb is a body with a point of 5 rows below it. The point narrows by one
    // pixel on each side per row.
    constexpr int kPoint = 5;
    const RECT body{r.left, r.top, r.right, r.bottom - kPoint};
    paint::fill(dc, body, face);
    paint::fill(dc, RECT{body.left, body.top, body.right - 1, body.top + 1}, COLOR_BTNHIGHLIGHT);
    paint::fill(dc, RECT{body.left, body.top, body.left + 1, body.bottom}, COLOR_BTNHIGHLIGHT);
    paint::fill(dc, RECT{body.right - 1, body.top, body.right, body.bottom}, COLOR_3DDKSHADOW);
    paint::fill(dc, RECT{body.right - 2, body.top + 1, body.right - 1, body.bottom}, COLOR_BTNSHADOW);
    const int middle = (r.left + r.right) / 2;
    for (int row = 0; row < kPoint; ++row) {
        const int y = body.bottom + row;
        // For example, a thumb from 28 to 39 gives row 0 spanning 29 to 38 and row 4 spanning 33
        // to 34. The break stops the rows once they would meet or cross on a narrower thumb.
        const int left = r.left + row + 1, right = r.right - row - 1;
        if (right <= left) {
            break;
        }
        paint::fill(dc, RECT{left, y, right, y + 1}, face);
        paint::fill(dc, RECT{left - 1, y, left, y + 1}, COLOR_BTNHIGHLIGHT);
        paint::fill(dc, RECT{right - 1, y, right, y + 1}, COLOR_BTNSHADOW);
        paint::fill(dc, RECT{right, y, right + 1, y + 1}, COLOR_3DDKSHADOW);
    }
    // A single dark pixel marks the tip on the last row of the part.
    paint::fill(dc, RECT{middle, r.bottom - 1, middle + 1, r.bottom}, COLOR_3DDKSHADOW);
}

void draw_part(HDC dc, const Window& w, const TrackbarState& s, DWORD part)
{
    switch (part) {
    case TBCD_TICS: draw_tics(dc, w, s); break;
    case TBCD_CHANNEL: paint::sunken(dc, part_rect(w, s, TBCD_CHANNEL)); break;
    default:
        // The default case covers TBCD_THUMB. TBS_NOTHUMB leaves it undrawn.
        if ((w.style & TBS_NOTHUMB) == 0) {
            draw_thumb(dc, w, s);
        }
        break;
    }
}

// The paint step: custom draw asks the parent at the pre-paint stage, for each part when it
// asks for items (tics, channel, thumb), and at the post-paint stages it asks for; a part the
// parent skips is not drawn, and nothing is when it skips the whole control.
void paint_trackbar(HWND window, const Window& w, const TrackbarState& s, HDC dc)
{
    NMCUSTOMDRAW cd{};
    cd.dwDrawStage = CDDS_PREPAINT;
    cd.hdc = dc;
    // The rectangle covers the whole control in its own coordinates. It is reused for the focus
    // rectangle.
    cd.rc = RECT{0, 0, w.rect.right - w.rect.left, w.rect.bottom - w.rect.top};
    cd.uItemState = (GetFocus() == window ? CDIS_FOCUS : 0u) | ((w.style & WS_DISABLED) != 0 ? CDIS_DISABLED : 0u);
    // The face is filled before the parent is asked, so even a skipped default leaves the
    // background painted.
    paint::fill(dc, cd.rc, COLOR_BTNFACE);
    const LRESULT answer = notify_parent(window, cd.hdr, NM_CUSTOMDRAW);
    // The parent's handler runs synchronously and may destroy the trackbar. Each notification in
    // this function is followed by an IsWindow check before drawing goes on.
    if ((answer & CDRF_SKIPDEFAULT) != 0 || !IsWindow(window)) {
        return;
    }
    for (const DWORD part : {TBCD_TICS, TBCD_CHANNEL, TBCD_THUMB}) {
        // Each part starts from a copy of the pre-paint record, so it keeps the DC and the focus
        // and disabled state.
        NMCUSTOMDRAW item = cd;
        item.dwDrawStage = CDDS_ITEMPREPAINT;
        item.dwItemSpec = part;
        item.rc = part_rect(w, s, part);
        const LRESULT item_answer =
            (answer & CDRF_NOTIFYITEMDRAW) != 0 ? notify_parent(window, item.hdr, NM_CUSTOMDRAW) : 0;
        if (!IsWindow(window)) {
            return;
        }
        if ((item_answer & CDRF_SKIPDEFAULT) == 0) {
            draw_part(dc, w, s, part);
        }
        if ((item_answer & CDRF_NOTIFYPOSTPAINT) != 0) {
            item.dwDrawStage = CDDS_ITEMPOSTPAINT;
            notify_parent(window, item.hdr, NM_CUSTOMDRAW);
            if (!IsWindow(window)) {
                return;
            }
        }
    }
    // The focus rectangle is drawn over the whole control after the parts and before the
    // post-paint notification.
    if ((cd.uItemState & CDIS_FOCUS) != 0) {
        DrawFocusRect(dc, &cd.rc);
    }
    if ((answer & CDRF_NOTIFYPOSTPAINT) != 0) {
        cd.dwDrawStage = CDDS_POSTPAINT;
        notify_parent(window, cd.hdr, NM_CUSTOMDRAW);
    }
}

}  // namespace

POINT trackbar_point(HWND trackbar, int position)
{
    // Gives the point on the channel's line for a position, halfway across the control's
    // thickness. Windows of other classes give (0, 0). For example, a horizontal 116 by 24 control
    // at position 25 gives (33, 12).
    auto w = find_window(trackbar);
    if (!w || !is_class(*w, TRACKBAR_CLASSW)) {
        return POINT{0, 0};
    }
    const TrackbarState& s = control_state<TrackbarState>(*w);
    const int at = pixel_of(*w, s, clamp_position(s, position));
    const int across = (vertical(*w) ? w->rect.right - w->rect.left : w->rect.bottom - w->rect.top) / 2;
    return vertical(*w) ? POINT{across, at} : POINT{at, across};
}

void describe_trackbar(Window& w, kvwin::WindowInfo& info)
{
    if (!is_class(w, TRACKBAR_CLASSW)) {
        return;
    }
    const TrackbarState& s = control_state<TrackbarState>(w);
    // The selection and the explicit tics are not part of the description.
    kvwin::TrackbarInfo t;
    t.min = s.min;
    t.max = s.max;
    t.position = s.position;
    t.tic_frequency = s.tic_frequency;
    t.page_size = s.page_size;
    t.line_size = s.line_size;
    t.dragging = s.dragging;
    info.trackbar = t;
}

LRESULT trackbar_proc(HWND window, UINT message, WPARAM wparam, LPARAM lparam)
{
    // An unknown handle answers 0 without reaching DefWindowProcW.
    auto w = find_window(window);
    if (!w) {
        return 0;
    }
    TrackbarState& s = control_state<TrackbarState>(*w);
    switch (message) {
    case TBM_GETPOS: return s.position;
    case TBM_GETRANGEMIN: return s.min;
    case TBM_GETRANGEMAX: return s.max;
    // lParam is read as a signed 32-bit value and clamped. wParam alone decides whether the change
    // repaints.
    case TBM_SETPOS: set_position(window, s, static_cast<LONG>(lparam), wparam != FALSE); return 0;
    case TBM_SETRANGE:
        // The two limits are packed as signed 16-bit words, min low and max high. This message
        // therefore reaches only −32768 to 32767; TBM_SETRANGEMIN and TBM_SETRANGEMAX take full
        // 32-bit values.
        set_range(window, s, static_cast<SHORT>(LOWORD(lparam)), static_cast<SHORT>(HIWORD(lparam)), wparam != FALSE);
        return 0;
    case TBM_SETRANGEMIN: set_range(window, s, static_cast<LONG>(lparam), s.max, wparam != FALSE); return 0;
    case TBM_SETRANGEMAX: set_range(window, s, s.min, static_cast<LONG>(lparam), wparam != FALSE); return 0;
    case TBM_SETTICFREQ:
        // The frequency comes from wParam and is stored without checks. tic_positions ignores
        // values of zero or below.
        s.tic_frequency = static_cast<int>(static_cast<LONG>(wparam));
        invalidate(window);
        return 0;
    case TBM_SETPAGESIZE: {
        const int previous = s.page_size;
        // The size is stored as given, with no minimum. Setting page_size_set stops later range
        // changes from recomputing it. The previous size is returned.
        s.page_size = static_cast<int>(static_cast<LONG>(lparam));
        s.page_size_set = true;
        return previous;
    }
    case TBM_GETPAGESIZE: return s.page_size;
    case TBM_SETLINESIZE: {
        const int previous = s.line_size;
        s.line_size = static_cast<int>(static_cast<LONG>(lparam));
        return previous;
    }
    case TBM_GETLINESIZE: return s.line_size;
    case TBM_SETTIC: {
        const auto at = static_cast<LONG>(lparam);
        // A tic outside the current range is refused with FALSE and not stored.
        if (at < s.min || at > s.max) {
            return FALSE;
        }
        s.tics.push_back(at);
        invalidate(window);
        return TRUE;
    }
    // Indexes follow insertion order, not position. An index past the end answers −1.
    case TBM_GETTIC: return wparam < s.tics.size() ? s.tics[wparam] : -1;
    case TBM_CLEARTICS:
        s.tics.clear();
        invalidate(window);
        return 0;
    // The count includes the two end tics. It is 0 with TBS_NOTICKS.
    case TBM_GETNUMTICS: return tic_count(*w, s);
    case TBM_SETSEL:
        s.selection_start = static_cast<SHORT>(LOWORD(lparam));
        s.selection_end = static_cast<SHORT>(HIWORD(lparam));
        invalidate(window);
        return 0;
    case TBM_SETSELSTART:
        s.selection_start = static_cast<LONG>(lparam);
        invalidate(window);
        return 0;
    case TBM_SETSELEND:
        s.selection_end = static_cast<LONG>(lparam);
        invalidate(window);
        return 0;
    case TBM_GETSELSTART: return s.selection_start;
    case TBM_GETSELEND: return s.selection_end;
    case TBM_CLEARSEL:
        s.selection_start = s.selection_end = 0;
        invalidate(window);
        return 0;
    case TBM_GETTHUMBRECT:
    case TBM_GETCHANNELRECT:
        // A null lParam is ignored. The rectangle is in window coordinates, as part_rect lays it
        // out.
        if (auto* rect = reinterpret_cast<RECT*>(lparam)) {
            *rect = part_rect(*w, s, message == TBM_GETTHUMBRECT ? TBCD_THUMB : TBCD_CHANNEL);
        }
        return 0;
    case WM_KEYDOWN: return key_down(window, *w, s, static_cast<UINT>(wparam));
    case WM_KEYUP:
        // The key-up of any navigation key sends TB_ENDTRACK, even when its key-down moved nothing
        // at the end of the range.
        if (navigation_key(wparam)) {
            scroll(window, *w, TB_ENDTRACK, 0);
        }
        return 0;
    case WM_LBUTTONDOWN: return button_down(window, *w, s, lparam);
    case WM_MOUSEMOVE: return mouse_move(window, *w, s, lparam);
    case WM_LBUTTONUP: return button_up(window, *w, s);
    case WM_CAPTURECHANGED:
        // Losing capture ends a drag silently, with no TB_THUMBPOSITION or TB_ENDTRACK. When
        // button_up itself releases the capture, the flags are already clear and nothing happens
        // here.
        if (s.captured) {
            s.dragging = false;
            s.captured = false;
            invalidate(window);
        }
        return 0;
    // Asking for the arrow keys keeps dialog navigation from taking them, so they reach key_down.
    case WM_GETDLGCODE: return DLGC_WANTARROWS;
    case WM_SETFOCUS:
    case WM_KILLFOCUS:
    case WM_ENABLE: invalidate(window); return 0;
    // wParam carries the DC, as paint_one sends it.
    case WM_PAINT: paint_trackbar(window, *w, s, reinterpret_cast<HDC>(wparam)); return 0;
    default: return DefWindowProcW(window, message, wparam, lparam);
    }
}

}  // namespace kvwin::detail
