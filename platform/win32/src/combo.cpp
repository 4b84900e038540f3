// The combo box: a list of entries (text and item data) with a selection, shown as a
// drop-down list. Owner-drawn lists measure their entries at creation and draw them in the
// paint step.
#include <algorithm>
#include <cstring>

#include "paint_internal.h"
#include "window_internal.h"
#include "win32/text.h"

namespace kvwin::detail {

namespace {

struct ComboState : ControlState {
    std::vector<kvwin::ComboEntry> entries;
    int selection = -1;
    int selection_at_drop = -1;
    bool dropped = false;
    bool extended_ui = false;
    int field_height = 0;  // the selection field, from WM_MEASUREITEM (itemID -1)
    int item_height = 0;   // the list entries, from WM_MEASUREITEM (itemID 0)
    int dropped_height = 0;
};

// The list holds at most this many entries; more answer CB_ERRSPACE.
constexpr std::size_t kMaxEntries = 0x7FFF;
// Entries a page key moves by.
constexpr int kPageEntries = 8;

bool owner_drawn(const Window& w)
{
    return (w.style & (CBS_OWNERDRAWFIXED | CBS_OWNERDRAWVARIABLE)) != 0;
}

// Owner-drawn lists without CBS_HASSTRINGS keep the caller's value in place of a text.
bool keeps_strings(const Window& w)
{
    return !owner_drawn(w) || (w.style & CBS_HASSTRINGS) != 0;
}

bool valid(const ComboState& s, WPARAM index)
{
    return static_cast<std::size_t>(index) < s.entries.size();
}

kvwin::ComboEntry make_entry(const Window& w, LPARAM value)
{
    kvwin::ComboEntry e;
    if (keeps_strings(w)) {
        const auto* text = reinterpret_cast<LPCWSTR>(value);
        e.text = text != nullptr ? std::u16string(text) : std::u16string();
    } else {
        e.data = static_cast<ULONG_PTR>(value);
    }
    return e;
}

int font_height(const Window& w)
{
    if (auto parent = find_window(w.parent)) {
        if (const FontInfo* f = find_font(parent->font)) {
            return f->base_y;
        }
    }
    return system_font().base_y;
}

// The first entry after `after` (-1: from the top) that matches, wrapping; -1 for none.
// Texts compare without regard to case: a prefix, or the whole text when exact; owner-drawn
// lists without strings compare item data.
int find(const Window& w, const ComboState& s, WPARAM after, LPARAM value, bool exact)
{
    const int count = static_cast<int>(s.entries.size());
    if (count == 0) {
        return -1;
    }
    const bool strings = keeps_strings(w);
    const auto* text = reinterpret_cast<LPCWSTR>(value);
    if (strings && (text == nullptr || text[0] == u'\0')) {
        return -1;
    }
    const std::size_t length = strings ? std::char_traits<char16_t>::length(text) : 0;
    int start = static_cast<int>(static_cast<LONG>(after));
    if (start < -1 || start >= count) {
        start = -1;
    }
    for (int n = 1; n <= count; ++n) {
        const int i = (start + n) % count;
        const kvwin::ComboEntry& e = s.entries[static_cast<std::size_t>(i)];
        const bool match = !strings ? e.data == static_cast<ULONG_PTR>(value)
            : exact                 ? _wcsicmp(e.text.c_str(), text) == 0
                                    : e.text.size() >= length && _wcsnicmp(e.text.c_str(), text, length) == 0;
        if (match) {
            return i;
        }
    }
    return -1;
}

int sorted_position(const ComboState& s, const std::u16string& text)
{
    int i = 0;
    while (i < static_cast<int>(s.entries.size())
           && _wcsicmp(s.entries[static_cast<std::size_t>(i)].text.c_str(), text.c_str()) <= 0) {
        ++i;
    }
    return i;
}

void select(HWND window, ComboState& s, int index)
{
    if (s.selection != index) {
        s.selection = index;
        invalidate(window);
    }
}

void measure(Window& w, ComboState& s)
{
    const int default_height = font_height(w);
    s.field_height = default_height;
    s.item_height = default_height;
    if (!owner_drawn(w) || w.parent == nullptr) {
        return;
    }
    // The selection field (itemID -1), then the list's entries (one measure for a fixed
    // height).
    for (const UINT item : {static_cast<UINT>(-1), 0u}) {
        MEASUREITEMSTRUCT m{};
        m.CtlType = ODT_COMBOBOX;
        m.CtlID = static_cast<UINT>(w.id);
        m.itemID = item;
        m.itemWidth = static_cast<UINT>(std::max(0, w.rect.right - w.rect.left));
        m.itemHeight = static_cast<UINT>(default_height);
        SendMessageW(w.parent, WM_MEASUREITEM, w.id, reinterpret_cast<LPARAM>(&m));
        (item == static_cast<UINT>(-1) ? s.field_height : s.item_height) = static_cast<int>(m.itemHeight);
    }
}

// The closed box is its selection field with a border; the template's height is the height
// of the open list.
void fit_to_field(Window& w, ComboState& s)
{
    s.dropped_height = w.rect.bottom - w.rect.top;
    if ((w.style & 0x3u) != CBS_SIMPLE) {
        w.rect.bottom = w.rect.top + s.field_height + 6;
    }
}

void open_list(HWND window, ComboState& s)
{
    if (s.dropped) {
        return;
    }
    notify_command(window, CBN_DROPDOWN);
    s.dropped = true;
    s.selection_at_drop = s.selection;
    invalidate(window);
}

// Closes the list: with ok the selection stands (CBN_SELENDOK), otherwise it is dropped
// (CBN_SELENDCANCEL). The selection is already the new one at CBN_CLOSEUP; CBN_SELCHANGE
// follows when it differs from the one before the list opened.
void close_list(HWND window, ComboState& s, bool ok)
{
    if (!s.dropped) {
        return;
    }
    const int before = s.selection_at_drop;
    notify_command(window, ok ? CBN_SELENDOK : CBN_SELENDCANCEL);
    auto w = find_window(window);
    if (!w) {
        return;
    }
    s.dropped = false;
    invalidate(window);
    notify_command(window, CBN_CLOSEUP);
    if (ok && IsWindow(window) && s.selection != before) {
        notify_command(window, CBN_SELCHANGE);
    }
}

// A key on the box: arrows, page keys, Home and End move the selection (CBN_SELCHANGE each
// time it changes); F4 and Alt+Up/Down open or close the list; Enter and Escape close it.
LRESULT key_down(HWND window, ComboState& s, UINT key)
{
    const bool alt = GetKeyState(VK_MENU) < 0;
    if (key == VK_F4 || (alt && (key == VK_UP || key == VK_DOWN))) {
        if (s.dropped) {
            close_list(window, s, true);
        } else {
            open_list(window, s);
        }
        return 0;
    }
    if (s.dropped && (key == VK_RETURN || key == VK_ESCAPE)) {
        close_list(window, s, key == VK_RETURN);
        return 0;
    }
    const int count = static_cast<int>(s.entries.size());
    if (count == 0) {
        return 0;
    }
    int target = s.selection;
    switch (key) {
    case VK_UP:
    case VK_LEFT: target = s.selection < 0 ? 0 : s.selection - 1; break;
    case VK_DOWN:
    case VK_RIGHT: target = s.selection + 1; break;
    case VK_PRIOR: target = s.selection - kPageEntries; break;
    case VK_NEXT: target = s.selection + kPageEntries; break;
    case VK_HOME: target = 0; break;
    case VK_END: target = count - 1; break;
    default: return 0;
    }
    target = std::clamp(target, 0, count - 1);
    if (target != s.selection) {
        select(window, s, target);
        s.selection_at_drop = target;  // told now: closing the list does not tell it again
        notify_command(window, CBN_SELCHANGE);
    }
    return 0;
}

// A typed character selects the next entry that begins with it.
LRESULT char_typed(HWND window, const Window& w, ComboState& s, WPARAM ch)
{
    if (ch < 0x20 || !keeps_strings(w)) {
        return 0;
    }
    const char16_t text[2] = {static_cast<char16_t>(ch), u'\0'};
    const int found = find(w, s, static_cast<WPARAM>(s.selection), reinterpret_cast<LPARAM>(text), false);
    if (found >= 0 && found != s.selection) {
        select(window, s, found);
        notify_command(window, CBN_SELCHANGE);
    }
    return 0;
}

// The closed box: a sunken field with the selected entry and the drop-down button. Owner-drawn
// lists draw the field and, while the list is open, each entry through WM_DRAWITEM; a list
// with strings whose owner does not draw shows the text. Only the paint step calls this.
constexpr int kButtonWidth = 17;

void paint_field_text(HDC dc, const ComboState& s, const RECT& field, bool highlight, bool enabled)
{
    if (highlight) {
        paint::fill(dc, field, COLOR_HIGHLIGHT);
    }
    if (s.selection >= 0) {
        SetBkMode(dc, TRANSPARENT);
        SetTextColor(dc, GetSysColor(!enabled ? COLOR_GRAYTEXT : highlight ? COLOR_HIGHLIGHTTEXT : COLOR_WINDOWTEXT));
        const std::u16string& text = s.entries[static_cast<std::size_t>(s.selection)].text;
        RECT r{field.left + 2, field.top, field.right - 1, field.bottom};
        DrawTextW(dc, text.c_str(), static_cast<int>(text.size()), &r,
                  DT_LEFT | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX);
    }
    if (highlight) {
        DrawFocusRect(dc, &field);
    }
}

void paint_combo(HWND window, const Window& w, const ComboState& s, HDC dc)
{
    const bool focused = GetFocus() == window;
    const bool enabled = (w.style & WS_DISABLED) == 0;
    const int width = w.rect.right - w.rect.left;
    const RECT all{0, 0, width, w.rect.bottom - w.rect.top};
    paint::fill(dc, all, enabled ? COLOR_WINDOW : COLOR_BTNFACE);
    paint::sunken(dc, all);
    const RECT button{width - 2 - kButtonWidth, 2, width - 2, all.bottom - 2};
    paint::fill(dc, button, COLOR_BTNFACE);
    paint::raised(dc, button);
    paint::down_arrow(dc, button, enabled ? COLOR_BTNTEXT : COLOR_GRAYTEXT);
    const RECT field{3, 3, width - 3 - kButtonWidth, 3 + s.field_height};
    const bool highlight = focused && !s.dropped;
    if (!owner_drawn(w)) {
        paint_field_text(dc, s, field, highlight, enabled);
        return;
    }
    const auto draw = [&](int item, UINT state, RECT rect) {
        DRAWITEMSTRUCT d{};
        d.CtlType = ODT_COMBOBOX;
        d.CtlID = static_cast<UINT>(w.id);
        d.itemID = static_cast<UINT>(item);
        d.itemAction = ODA_DRAWENTIRE;
        d.itemState = state | (enabled ? 0u : ODS_DISABLED);
        d.hwndItem = window;
        d.hDC = dc;
        d.rcItem = rect;
        d.itemData = item >= 0 ? s.entries[static_cast<std::size_t>(item)].data : 0;
        // Whether the owner drew: a dialog procedure's answer does not tell (DefDlgProcW answers
        // DWLP_MSGRESULT), what reached the DC does.
        const std::size_t before = kvwin::dc_records(dc).size();
        owner_draw(window, d);
        return kvwin::dc_records(dc).size() != before;
    };
    const UINT field_state = ODS_COMBOBOXEDIT | (highlight ? (ODS_SELECTED | ODS_FOCUS) : 0u);
    if (!draw(s.selection, field_state, field) && keeps_strings(w)) {
        paint_field_text(dc, s, field, highlight, enabled);
    }
    if (!s.dropped) {
        return;
    }
    int top = s.field_height + 6;
    for (int i = 0; i < static_cast<int>(s.entries.size()) && top < s.dropped_height; ++i) {
        const UINT state = i == s.selection ? (ODS_SELECTED | ODS_FOCUS) : 0u;
        draw(i, state, RECT{1, top, width - 1, top + s.item_height});
        top += s.item_height;
    }
}

LRESULT copy_text(const std::u16string& text, WPARAM capacity, LPARAM buffer)
{
    auto* out = reinterpret_cast<LPWSTR>(buffer);
    if (out == nullptr || capacity == 0) {
        return 0;
    }
    const std::size_t n = std::min<std::size_t>(text.size(), capacity - 1);
    std::memcpy(out, text.data(), n * sizeof(char16_t));
    out[n] = u'\0';
    return static_cast<LRESULT>(n);
}

LRESULT insert(HWND window, Window& w, ComboState& s, WPARAM at, LPARAM value, bool add)
{
    if (s.entries.size() >= kMaxEntries) {
        notify_command(window, CBN_ERRSPACE);
        return CB_ERRSPACE;
    }
    kvwin::ComboEntry e = make_entry(w, value);
    int index = static_cast<int>(static_cast<LONG>(at));
    if (add) {
        index = (w.style & CBS_SORT) != 0 && keeps_strings(w) ? sorted_position(s, e.text)
                                                              : static_cast<int>(s.entries.size());
    } else if (index == -1) {
        index = static_cast<int>(s.entries.size());
    } else if (index < 0 || index > static_cast<int>(s.entries.size())) {
        return CB_ERR;
    }
    s.entries.insert(s.entries.begin() + index, std::move(e));
    if (s.selection >= index) {
        ++s.selection;
    }
    invalidate(window);
    return index;
}

}  // namespace

bool combo_choose(HWND combo, int index)
{
    auto w = find_window(combo);
    if (!w || !is_class(*w, WC_COMBOBOXW)) {
        return false;
    }
    ComboState& s = control_state<ComboState>(*w);
    if (!s.dropped || index < 0 || index >= static_cast<int>(s.entries.size())) {
        return false;
    }
    select(combo, s, index);
    close_list(combo, s, true);
    return true;
}

void describe_combo(Window& w, kvwin::WindowInfo& info)
{
    if (!is_class(w, WC_COMBOBOXW)) {
        return;
    }
    const ComboState& s = control_state<ComboState>(w);
    kvwin::ComboInfo c;
    c.entries = s.entries;
    c.selection = s.selection;
    c.dropped = s.dropped;
    c.item_height = s.item_height;
    info.combo = std::move(c);
}

LRESULT combo_proc(HWND window, UINT message, WPARAM wparam, LPARAM lparam)
{
    auto w = find_window(window);
    if (!w) {
        return 0;
    }
    ComboState& s = control_state<ComboState>(*w);
    switch (message) {
    case WM_CREATE:
        measure(*w, s);
        fit_to_field(*w, s);
        return 0;
    case CB_ADDSTRING: return insert(window, *w, s, 0, lparam, true);
    case CB_INSERTSTRING: return insert(window, *w, s, wparam, lparam, false);
    case CB_DELETESTRING: {
        if (!valid(s, wparam)) {
            return CB_ERR;
        }
        const int index = static_cast<int>(wparam);
        s.entries.erase(s.entries.begin() + index);
        if (s.selection == index) {
            s.selection = -1;
        } else if (s.selection > index) {
            --s.selection;
        }
        invalidate(window);
        return static_cast<LRESULT>(s.entries.size());
    }
    case CB_RESETCONTENT:
        s.entries.clear();
        s.selection = -1;
        invalidate(window);
        return CB_OKAY;
    case CB_GETCOUNT: return static_cast<LRESULT>(s.entries.size());
    case CB_GETCURSEL: return s.selection;
    case CB_SETCURSEL:
        if (!valid(s, wparam)) {
            select(window, s, -1);
            return CB_ERR;
        }
        select(window, s, static_cast<int>(wparam));
        return s.selection;
    case CB_GETLBTEXT: {
        if (!valid(s, wparam)) {
            return CB_ERR;
        }
        const kvwin::ComboEntry& e = s.entries[wparam];
        if (!keeps_strings(*w)) {
            if (lparam != 0) {
                std::memcpy(reinterpret_cast<void*>(lparam), &e.data, sizeof e.data);
            }
            return static_cast<LRESULT>(sizeof e.data);
        }
        if (lparam == 0) {
            return CB_ERR;
        }
        // The caller's buffer holds the text and its terminator (CB_GETLBTEXTLEN + 1).
        return copy_text(e.text, e.text.size() + 1, lparam);
    }
    case CB_GETLBTEXTLEN:
        if (!valid(s, wparam)) {
            return CB_ERR;
        }
        return keeps_strings(*w) ? static_cast<LRESULT>(s.entries[wparam].text.size())
                                 : static_cast<LRESULT>(sizeof(ULONG_PTR));
    case CB_GETITEMDATA: return valid(s, wparam) ? static_cast<LRESULT>(s.entries[wparam].data) : CB_ERR;
    case CB_SETITEMDATA:
        if (!valid(s, wparam)) {
            return CB_ERR;
        }
        s.entries[wparam].data = static_cast<ULONG_PTR>(lparam);
        invalidate(window);
        return TRUE;
    case CB_FINDSTRING:
    case CB_FINDSTRINGEXACT: {
        const int found = find(*w, s, wparam, lparam, message == CB_FINDSTRINGEXACT);
        return found >= 0 ? found : CB_ERR;
    }
    case CB_SELECTSTRING: {
        const int found = find(*w, s, wparam, lparam, false);
        if (found < 0) {
            return CB_ERR;
        }
        select(window, s, found);
        return found;
    }
    case CB_SHOWDROPDOWN:
        // The program closing the list is no choice of the user's.
        if (wparam != FALSE) {
            open_list(window, s);
        } else {
            close_list(window, s, false);
        }
        return TRUE;
    case CB_GETDROPPEDSTATE: return s.dropped ? TRUE : FALSE;
    case CB_GETITEMHEIGHT: return static_cast<LONG>(wparam) == -1 ? s.field_height : s.item_height;
    case CB_SETITEMHEIGHT:
        if (lparam <= 0 || lparam > 255) {
            return CB_ERR;
        }
        (static_cast<LONG>(wparam) == -1 ? s.field_height : s.item_height) = static_cast<int>(lparam);
        invalidate(window);
        return CB_OKAY;
    case CB_SETEXTENDEDUI: s.extended_ui = wparam != FALSE; return CB_OKAY;
    case CB_GETEXTENDEDUI: return s.extended_ui ? TRUE : FALSE;
    case CB_GETTOPINDEX: return 0;
    case CB_GETDROPPEDCONTROLRECT: {
        auto* rect = reinterpret_cast<RECT*>(lparam);
        if (rect == nullptr) {
            return FALSE;
        }
        GetWindowRect(window, rect);
        rect->bottom = rect->top + s.dropped_height;
        return TRUE;
    }
    case CB_LIMITTEXT: return TRUE;
    case CB_GETEDITSEL:
    case CB_SETEDITSEL: return CB_ERR;  // a drop-down list has no edit field
    case WM_SETTEXT: return CB_ERR;     // no edit field: the text is the selected entry's
    case WM_GETTEXT:
        if (s.selection < 0) {
            return copy_text(std::u16string(), wparam, lparam);
        }
        return copy_text(s.entries[static_cast<std::size_t>(s.selection)].text, wparam, lparam);
    case WM_GETTEXTLENGTH:
        return s.selection < 0 ? 0 : static_cast<LRESULT>(s.entries[static_cast<std::size_t>(s.selection)].text.size());
    case WM_LBUTTONDOWN:
        // A click on the box opens the list, or closes an open one without a choice.
        SetFocus(window);
        if (s.dropped) {
            close_list(window, s, false);
        } else if (IsWindow(window)) {
            open_list(window, s);
        }
        return 0;
    case WM_KEYDOWN:
    case WM_SYSKEYDOWN: return key_down(window, s, static_cast<UINT>(wparam));
    case WM_CHAR: return char_typed(window, *w, s, wparam);
    case WM_GETDLGCODE:
        return static_cast<LRESULT>(DLGC_WANTARROWS | DLGC_WANTCHARS | (s.dropped ? DLGC_WANTMESSAGE : 0u));
    case WM_SETFOCUS:
        invalidate(window);
        notify_command(window, CBN_SETFOCUS);
        return 0;
    case WM_KILLFOCUS:
        if (s.dropped) {
            close_list(window, s, false);
        }
        invalidate(window);
        notify_command(window, CBN_KILLFOCUS);
        return 0;
    case WM_PAINT: paint_combo(window, *w, s, reinterpret_cast<HDC>(wparam)); return 0;
    default: return DefWindowProcW(window, message, wparam, lparam);
    }
}

}  // namespace kvwin::detail
