// The single-line edit: its text (the window text), a selection with the caret at its end,
// a limit on what the user types, and EN_UPDATE then EN_CHANGE after every change of the
// text, typed or set by the program.
#include <algorithm>

#include "paint_internal.h"
#include "window_internal.h"

namespace kvwin::detail {

namespace {

// The limit before EM_LIMITTEXT, and the largest one (EM_LIMITTEXT 0).
constexpr int kDefaultLimit = 0x7FFF;
constexpr int kLargestLimit = 0x7FFFFFFE;

// One per edit control. Positions count UTF-16 code units. start may lie after end when the
// selection was extended leftwards, so readers take min and max.
struct EditState : ControlState {
    int limit = kDefaultLimit;
    int start = 0;  // selection; the caret is at `end`
    int end = 0;
    // Set by every change that goes through replace_selection. Cleared by WM_SETTEXT and set or
    // cleared by EM_SETMODIFY.
    bool modified = false;
};

// Counts UTF-16 code units, so a character outside the Basic Multilingual Plane counts as two.
int length(const Window& w)
{
    return static_cast<int>(w.text.size());
}

// Keeps replace_selection within the current text even if the stored positions are beyond it.
void keep_in_text(const Window& w, EditState& s)
{
    s.start = std::clamp(s.start, 0, length(w));
    s.end = std::clamp(s.end, 0, length(w));
}

// Order: repaint, tell observers, EN_UPDATE, then EN_CHANGE. EN_CHANGE is sent only if the control
// survived the parent's EN_UPDATE handling.
void text_changed(HWND window)
{
    invalidate(window);
    notify(window, kvwin::WindowEvent::text_changed);
    notify_command(window, EN_UPDATE);
    if (IsWindow(window)) {
        notify_command(window, EN_CHANGE);
    }
}

// Puts text in place of the selection. With honour_limit a text that would pass the limit
// is cut to fit and the parent hears EN_MAXTEXT; nothing fitting changes nothing.
void replace_selection(HWND window, Window& w, EditState& s, std::u16string text, bool honour_limit)
{
    keep_in_text(w, s);
    const int low = std::min(s.start, s.end);
    const int high = std::max(s.start, s.end);
    if (honour_limit) {
        // room is the limit minus the text that stays once the selection is removed. For example,
        // limit 10, 8 units of text and 2 selected give room 4, so typing "abcdef" inserts "abcd"
        // and sends EN_MAXTEXT. Text already over the limit gives room 0.
        const int room = std::max(0, s.limit - (length(w) - (high - low)));
        if (static_cast<int>(text.size()) > room) {
            text.resize(static_cast<std::size_t>(room));
            notify_command(window, EN_MAXTEXT);
            if (text.empty()) {
                return;
            }
        }
    }
    // With nothing to insert and nothing selected, as with backspace at position 0, there are no
    // notifications and modified is not set.
    if (text.empty() && low == high) {
        return;
    }
    w.text.replace(static_cast<std::size_t>(low), static_cast<std::size_t>(high - low), text);
    // The selection collapses to a caret just after the inserted text.
    s.start = s.end = low + static_cast<int>(text.size());
    s.modified = true;
    text_changed(window);
}

bool is_digit(WPARAM ch)
{
    return ch >= u'0' && ch <= u'9';
}

LRESULT char_typed(HWND window, Window& w, EditState& s, WPARAM ch)
{
    // A read-only field ignores every character, backspace included.
    if ((w.style & ES_READONLY) != 0) {
        return 0;
    }
    if (ch == VK_BACK) {
        // Backspace with no selection first selects the one code unit before the caret. With a
        // selection it deletes only that. It is never held to the limit.
        if (s.start == s.end && s.end > 0) {
            s.start = s.end - 1;
        }
        replace_selection(window, w, s, std::u16string(), false);
        return 0;
    }
    // Comes after the VK_BACK test, because backspace is itself below 0x20.
    if (ch < 0x20) {
        return 0;  // control characters are not text
    }
    // Only typed characters are filtered: text from EM_REPLACESEL is not.
    if ((w.style & ES_NUMBER) != 0 && !is_digit(ch)) {
        return 0;  // a number field takes digits only
    }
    replace_selection(window, w, s, std::u16string(1, static_cast<char16_t>(ch)), true);
    return 0;
}

LRESULT key_down(HWND window, Window& w, EditState& s, UINT key)
{
    // Shift keeps start as the anchor while the caret moves. Caret moves are allowed in read-only
    // fields too.
    const bool extend = GetKeyState(VK_SHIFT) < 0;
    int caret = s.end;
    switch (key) {
    case VK_LEFT: caret = std::max(0, caret - 1); break;
    case VK_RIGHT: caret = std::min(length(w), caret + 1); break;
    case VK_HOME: caret = 0; break;
    case VK_END: caret = length(w); break;
    case VK_DELETE:
        if ((w.style & ES_READONLY) == 0) {
            if (s.start == s.end) {
                // Delete with no selection selects the next code unit, unless the caret is at the
                // end.
                s.end = std::min(length(w), s.end + 1);
            }
            replace_selection(window, w, s, std::u16string(), false);
        }
        return 0;
    default: return 0;
    }
    s.end = caret;
    if (!extend) {
        s.start = caret;
    }
    invalidate(window);
    return 0;
}

LRESULT set_selection(HWND window, const Window& w, EditState& s, WPARAM wparam, LPARAM lparam)
{
    // Both values are read as signed LONG, so -1 passes through. For example, (0, -1) selects all,
    // and (5, 2) on 10 units gives start 2 and end 5, with the caret at 5.
    int start = static_cast<int>(static_cast<LONG>(wparam));
    int end = static_cast<int>(static_cast<LONG>(lparam));
    // A start of -1 drops the selection and keeps the caret where it is.
    if (start == -1) {
        s.start = s.end;  // no selection, the caret stays
    } else {
        if (end < 0 || end > length(w)) {
            end = length(w);
        }
        start = std::clamp(start, 0, length(w));
        if (start > end) {
            std::swap(start, end);
        }
        s.start = start;
        s.end = end;
    }
    invalidate(window);
    return 0;
}

// The field: the text from its left margin, the selection highlighted and the caret while
// the edit has the focus, grey text on the face colour when disabled. Only the paint step
// calls this.
void paint_edit(HWND window, const Window& w, const EditState& s, HDC dc)
{
    RECT all{};
    GetClientRect(window, &all);
    const bool enabled = (w.style & WS_DISABLED) == 0;
    const bool focused = GetFocus() == window;
    paint::fill(dc, all, enabled && (w.style & ES_READONLY) == 0 ? COLOR_WINDOW : COLOR_BTNFACE);
    if ((w.style & WS_BORDER) != 0) {
        paint::border(dc, all, COLOR_3DDKSHADOW, COLOR_3DLIGHT);  // inside the sunken border
    }
    // A password shows one '*' per code unit. The selection and caret positions are measured on
    // that masked text.
    const std::u16string shown = (w.style & ES_PASSWORD) != 0 ? std::u16string(w.text.size(), u'*') : w.text;
    const int height = paint::text_height(dc);
    const int y = (all.top + all.bottom - height) / 2;
    // 3-pixel margins. Centre and right alignment use the full text width, and anything wider than
    // the field is clipped to a 1-pixel inset.
    int x = all.left + 3;
    const int width = paint::text_width(dc, shown);
    if ((w.style & ES_CENTER) != 0) {
        x = (all.left + all.right - width) / 2;
    } else if ((w.style & ES_RIGHT) != 0) {
        x = all.right - 3 - width;
    }
    const RECT inside = paint::inset(all, 1);
    SetBkMode(dc, TRANSPARENT);
    SetTextColor(dc, GetSysColor(enabled ? COLOR_WINDOWTEXT : COLOR_GRAYTEXT));
    ExtTextOutW(dc, x, y, ETO_CLIPPED, &inside, shown.c_str(), static_cast<UINT>(shown.size()), nullptr);
    if (!focused) {
        return;
    }
    const int low = std::clamp(std::min(s.start, s.end), 0, length(w));
    const int high = std::clamp(std::max(s.start, s.end), 0, length(w));
    // The pixel x of a position is the width of the shown text before it, plus the text origin.
    const auto left_of = [&](int at) {
        return x + paint::text_width(dc, shown.substr(0, static_cast<std::size_t>(at)));
    };
    // A selection is redrawn over the plain text in highlight colours, clipped to the field. No
    // caret is drawn then.
    if (low < high) {
        const std::u16string part = shown.substr(static_cast<std::size_t>(low), static_cast<std::size_t>(high - low));
        const int from = left_of(low);
        RECT band{std::max<LONG>(from, inside.left), y, std::min<LONG>(left_of(high), inside.right), y + height};
        SetBkMode(dc, OPAQUE);
        SetBkColor(dc, GetSysColor(COLOR_HIGHLIGHT));
        SetTextColor(dc, GetSysColor(COLOR_HIGHLIGHTTEXT));
        ExtTextOutW(dc, from, y, ETO_CLIPPED | ETO_OPAQUE, &band, part.c_str(), static_cast<UINT>(part.size()),
                    nullptr);
        return;
    }
    // The caret is 1 pixel wide and is kept inside the right edge.
    const int caret = std::min<int>(left_of(s.end), inside.right - 1);
    paint::fill(dc, RECT{caret, y, caret + 1, y + height}, COLOR_WINDOWTEXT);
}

}  // namespace

void describe_edit(Window& w, kvwin::WindowInfo& info)
{
    if (!is_class(w, WC_EDITW)) {
        return;
    }
    // selection_start and selection_end are passed on in stored order, not sorted.
    const EditState& s = control_state<EditState>(w);
    kvwin::EditInfo e;
    e.limit = s.limit;
    e.selection_start = s.start;
    e.selection_end = s.end;
    e.modified = s.modified;
    info.edit = e;
}

LRESULT edit_proc(HWND window, UINT message, WPARAM wparam, LPARAM lparam)
{
    auto w = find_window(window);
    if (!w) {
        return 0;
    }
    EditState& s = control_state<EditState>(*w);
    switch (message) {
    // Program text may exceed the limit. It puts the caret at 0, clears modified, and notifies
    // EN_UPDATE and EN_CHANGE as typing does. A null pointer empties the field.
    case WM_SETTEXT: {
        // The program's text is not held to the limit.
        const auto* text = reinterpret_cast<LPCWSTR>(lparam);
        w->text = text != nullptr ? std::u16string(text) : std::u16string();
        s.start = s.end = 0;
        s.modified = false;
        text_changed(window);
        return TRUE;
    }
    // Either pointer may be null. MAKELONG keeps only 16 bits of each position in the return
    // value, while the out parameters get the full values.
    case EM_GETSEL: {
        if (auto* out = reinterpret_cast<DWORD*>(wparam)) {
            *out = static_cast<DWORD>(std::min(s.start, s.end));
        }
        if (auto* out = reinterpret_cast<DWORD*>(lparam)) {
            *out = static_cast<DWORD>(std::max(s.start, s.end));
        }
        return static_cast<LRESULT>(static_cast<DWORD>(MAKELONG(std::min(s.start, s.end), std::max(s.start, s.end))));
    }
    case EM_SETSEL: return set_selection(window, *w, s, wparam, lparam);
    // Unlike WM_SETTEXT, this is held to the limit. A null text deletes the selection.
    case EM_REPLACESEL: {
        const auto* text = reinterpret_cast<LPCWSTR>(lparam);
        replace_selection(window, *w, s, text != nullptr ? std::u16string(text) : std::u16string(), true);
        return 0;
    }
    case EM_LIMITTEXT: {
        const auto limit = static_cast<long long>(wparam);
        // 0, or any value that is negative or above kLargestLimit as long long, gives the largest
        // limit. A limit below the current length cuts nothing; it leaves no room for more.
        s.limit = limit <= 0 || limit > kLargestLimit ? kLargestLimit : static_cast<int>(limit);
        return 0;
    }
    case EM_GETLIMITTEXT: return s.limit;
    case EM_GETMODIFY: return s.modified ? TRUE : FALSE;
    case EM_SETMODIFY: s.modified = wparam != FALSE; return 0;
    case EM_SETREADONLY:
        if (wparam != FALSE) {
            w->style |= ES_READONLY;
        } else {
            w->style &= ~ES_READONLY;
        }
        invalidate(window);
        return TRUE;
    // The edit has one line and keeps no undo history, so these answers are fixed.
    case EM_SCROLLCARET: return TRUE;
    case EM_GETLINECOUNT: return 1;
    case EM_CANUNDO:
    case EM_UNDO: return FALSE;
    case WM_CHAR: return char_typed(window, *w, s, wparam);
    case WM_KEYDOWN: return key_down(window, *w, s, static_cast<UINT>(wparam));
    case WM_LBUTTONDOWN:
        // A click gives the focus and puts the caret at the end of the text.
        SetFocus(window);
        s.start = s.end = length(*w);
        invalidate(window);
        return 0;
    case WM_GETDLGCODE: return static_cast<LRESULT>(DLGC_WANTCHARS | DLGC_HASSETSEL | DLGC_WANTARROWS);
    case WM_SETFOCUS:
        invalidate(window);
        notify_command(window, EN_SETFOCUS);
        return 0;
    case WM_KILLFOCUS:
        invalidate(window);
        notify_command(window, EN_KILLFOCUS);
        return 0;
    // Here wparam carries the device context to paint on.
    case WM_PAINT: paint_edit(window, *w, s, reinterpret_cast<HDC>(wparam)); return 0;
    default: return DefWindowProcW(window, message, wparam, lparam);
    }
}

}  // namespace kvwin::detail
