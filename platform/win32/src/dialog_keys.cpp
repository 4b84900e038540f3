// The dialog's keyboard interface and its item helpers: tab order, groups, the default push
// button, Enter, Escape and F1, check buttons and numbers in dialog items.
#include <algorithm>
#include <string>

#include "window_internal.h"
#include "win32/system.h"
#include "win32/text.h"

namespace kvwin::detail {

namespace {

// Turns keyboard messages aimed at a dialog into dialog actions. IsDialogMessageW hands key-downs
// to key_down, which asks the focused control through WM_GETDLGCODE which keys it wants and
// otherwise moves focus with Tab and the arrows, presses the focused or default push button on
// Enter and IDCANCEL on Escape, and sends WM_HELP on F1. Tab and group navigation walk the
// dialog's direct children in order, using WS_TABSTOP and WS_GROUP and passing over hidden or
// disabled ones. The remaining functions set and read check states and integers in dialog items by
// id.
bool takes_focus(HWND control)
{
    return IsWindowVisible(control) && IsWindowEnabled(control);
}

DWORD style_of(HWND window)
{
    return static_cast<DWORD>(GetWindowLongW(window, GWL_STYLE));
}

UINT dialog_code(HWND control, const MSG* message)
{
    if (control == nullptr) {
        return 0;
    }
    // The key and the MSG itself go with WM_GETDLGCODE so the control can claim this particular
    // key; a null control answers 0, wanting nothing.
    return static_cast<UINT>(SendMessageW(control, WM_GETDLGCODE, message != nullptr ? message->wParam : 0,
                                          reinterpret_cast<LPARAM>(message)));
}

// The control with the focus, when it is the dialog's.
HWND focus_in(HWND dialog)
{
    HWND focus = GetFocus();
    return focus != nullptr && IsChild(dialog, focus) ? focus : nullptr;
}

void press(HWND dialog, int id)
{
    // Sent to the dialog as a BN_CLICKED command; the control need not exist, and then lParam is
    // null.
    SendMessageW(dialog, WM_COMMAND, MAKELONG(static_cast<WORD>(id), BN_CLICKED),
                 reinterpret_cast<LPARAM>(GetDlgItem(dialog, id)));
}

// Focus moved by the keyboard: an edit's whole text is selected, an automatic radio button
// reached by an arrow is clicked.
void move_focus(HWND to, bool by_arrow)
{
    if (to == nullptr) {
        return;
    }
    SetFocus(to);
    const UINT code = dialog_code(to, nullptr);
    if ((code & DLGC_HASSETSEL) != 0) {
        SendMessageW(to, EM_SETSEL, 0, -1);
    }
    // Tabbing to a radio button only focuses it; an arrow also checks it through BM_CLICK, which
    // reports BN_CLICKED.
    if (by_arrow && (code & DLGC_RADIOBUTTON) != 0 && (style_of(to) & BS_TYPEMASK) == BS_AUTORADIOBUTTON) {
        SendMessageW(to, BM_CLICK, 0, 0);
    }
}

// Enter: the focused push button, else the default button when it is enabled, else IDOK
// when the dialog names no default.
void enter(HWND dialog, HWND focus)
{
    const UINT code = dialog_code(focus, nullptr);
    if (focus != nullptr && (code & (DLGC_DEFPUSHBUTTON | DLGC_UNDEFPUSHBUTTON)) != 0) {
        press(dialog, GetDlgCtrlID(focus));
        return;
    }
    const LRESULT def = SendMessageW(dialog, DM_GETDEFID, 0, 0);
    // Without DC_HASDEFID in the high word there is no default, and Enter presses IDOK.
    if (HIWORD(def) != DC_HASDEFID) {
        press(dialog, IDOK);
        return;
    }
    const int id = LOWORD(def);
    HWND button = GetDlgItem(dialog, id);
    // A default id with no control still presses when it is IDOK; a disabled default button makes
    // Enter do nothing.
    if (button != nullptr ? IsWindowEnabled(button) != FALSE : id == IDOK) {
        press(dialog, id);
    }
}

void help(HWND dialog, HWND focus)
{
    HWND about = focus != nullptr ? focus : dialog;
    HELPINFO info{};
    info.cbSize = sizeof info;
    info.iContextType = HELPINFO_WINDOW;
    // With no focus the help is about the dialog itself and the control id is 0.
    info.iCtrlId = focus != nullptr ? GetDlgCtrlID(focus) : 0;
    info.hItemHandle = about;
    info.dwContextId = GetWindowContextHelpId(about);
    SendMessageW(about, WM_HELP, 0, reinterpret_cast<LPARAM>(&info));
}

BOOL key_down(HWND dialog, const MSG& message)
{
    HWND focus = focus_in(dialog);
    const UINT code = dialog_code(focus, &message);
    const auto key = static_cast<UINT>(message.wParam);
    const auto to_focus = [&] {
        if (focus != nullptr) {
            SendMessageW(focus, message.message, message.wParam, message.lParam);
        }
        return TRUE;
    };
    // A control wanting every key, and any system key-down such as an Alt combination, get the
    // message directly; with no focus it is dropped but still reported handled.
    if ((code & DLGC_WANTMESSAGE) != 0 || message.message == WM_SYSKEYDOWN) {
        return to_focus();
    }
    switch (key) {
    case VK_TAB:
        if ((code & DLGC_WANTTAB) != 0) {
            return to_focus();
        }
        // Shift reverses the direction; GetKeyState's sign bit marks a key held down.
        move_focus(GetNextDlgTabItem(dialog, focus, GetKeyState(VK_SHIFT) < 0), false);
        return TRUE;
    case VK_LEFT:
    case VK_UP:
    case VK_RIGHT:
    case VK_DOWN:
        // With nothing focused the arrow is swallowed rather than starting a group walk.
        if ((code & DLGC_WANTARROWS) != 0 || focus == nullptr) {
            return to_focus();
        }
        move_focus(GetNextDlgGroupItem(dialog, focus, key == VK_LEFT || key == VK_UP), true);
        return TRUE;
    case VK_RETURN: enter(dialog, focus); return TRUE;
    case VK_ESCAPE: press(dialog, IDCANCEL); return TRUE;
    case VK_F1: help(dialog, focus); return TRUE;
    // Any other key goes to the focused control and counts as handled.
    default: return to_focus();
    }
}

// Children of the dialog in tab order, and the position of a control among them.
std::vector<HWND> items_of(HWND dialog)
{
    auto w = find_window(dialog);
    return w ? w->children : std::vector<HWND>{};
}

}  // namespace

}  // namespace kvwin::detail

using namespace kvwin::detail;

HWND GetNextDlgTabItem(HWND dialog, HWND control, BOOL previous)
{
    if (!checked_window(dialog)) {
        return nullptr;
    }
    const std::vector<HWND> items = items_of(dialog);
    const int count = static_cast<int>(items.size());
    if (count == 0) {
        return nullptr;
    }
    const auto at = std::find(items.begin(), items.end(), control);
    // Without a control the search starts before the first (or after the last) item.
    int index = at != items.end() ? static_cast<int>(at - items.begin()) : (previous ? 0 : -1);
    // The last step comes back to the control itself, so it is answered when it is the only
    // eligible item.
    for (int n = 0; n < count; ++n) {
        // With 4 items and no control, forward starts at -1 and first tries index 0; backward
        // starts at 0 and first tries (0 - 1 + 4) % 4 = 3, the last item.
        index = previous ? (index - 1 + count) % count : (index + 1) % count;
        HWND item = items[static_cast<std::size_t>(index)];
        if ((style_of(item) & WS_TABSTOP) != 0 && takes_focus(item)) {
            return item;
        }
    }
    // With no eligible item the control comes back unchanged, null if none was given.
    return control;
}

HWND GetNextDlgGroupItem(HWND dialog, HWND control, BOOL previous)
{
    if (!checked_window(dialog)) {
        return nullptr;
    }
    const std::vector<HWND> items = items_of(dialog);
    const auto at = std::find(items.begin(), items.end(), control);
    if (at == items.end()) {
        // A control that isn't one of the dialog's children falls back to the first or last tab
        // stop.
        return GetNextDlgTabItem(dialog, nullptr, previous);
    }
    // The group runs from the item with WS_GROUP at or before the control up to the next one.
    auto first = at;
    while (first != items.begin() && (style_of(*first) & WS_GROUP) == 0) {
        --first;
    }
    // last is exclusive: the next item with WS_GROUP begins another group.
    auto last = at + 1;
    while (last != items.end() && (style_of(*last) & WS_GROUP) == 0) {
        ++last;
    }
    const std::vector<HWND> group(first, last);
    const int count = static_cast<int>(group.size());
    int index = static_cast<int>(at - first);
    // Starting at n = 1 skips the control itself; in a 3-item group, backward from index 0 tries 2
    // then 1. Unlike tab order, WS_TABSTOP isn't required.
    for (int n = 1; n < count; ++n) {
        const int i = previous ? (index - n + count) % count : (index + n) % count;
        if (takes_focus(group[static_cast<std::size_t>(i)])) {
            return group[static_cast<std::size_t>(i)];
        }
    }
    return control;
}

BOOL IsDialogMessageW(HWND dialog, LPMSG message)
{
    if (message == nullptr || !checked_window(dialog)) {
        return FALSE;
    }
    // Messages for windows outside the dialog are left to the caller's own loop.
    if (message->hwnd != dialog && !IsChild(dialog, message->hwnd)) {
        return FALSE;
    }
    switch (message->message) {
    case WM_KEYDOWN:
    case WM_SYSKEYDOWN: return key_down(dialog, *message);
    case WM_CHAR: {
        HWND focus = focus_in(dialog);
        // Characters are always consumed, but only a control asking for characters or for every
        // message receives them.
        if (focus != nullptr && (dialog_code(focus, message) & (DLGC_WANTCHARS | DLGC_WANTMESSAGE)) != 0) {
            SendMessageW(focus, WM_CHAR, message->wParam, message->lParam);
        }
        return TRUE;
    }
    // Every other message is delivered here and reported handled, so the caller doesn't dispatch
    // it a second time.
    default: SendMessageW(message->hwnd, message->message, message->wParam, message->lParam); return TRUE;
    }
}

BOOL CheckDlgButton(HWND dialog, int id, UINT check)
{
    HWND button = GetDlgItem(dialog, id);
    if (button == nullptr) {
        return FALSE;
    }
    SendMessageW(button, BM_SETCHECK, check, 0);
    return TRUE;
}

UINT IsDlgButtonChecked(HWND dialog, int id)
{
    HWND button = GetDlgItem(dialog, id);
    return button != nullptr ? static_cast<UINT>(SendMessageW(button, BM_GETCHECK, 0, 0)) : 0;
}

BOOL CheckRadioButton(HWND dialog, int first_id, int last_id, int check_id)
{
    if (!checked_window(dialog)) {
        return FALSE;
    }
    // Ids in the inclusive range that name no control are skipped; a first_id above last_id
    // changes nothing and still answers TRUE.
    for (int id = first_id; id <= last_id; ++id) {
        if (HWND button = GetDlgItem(dialog, id)) {
            SendMessageW(button, BM_SETCHECK, id == check_id ? BST_CHECKED : BST_UNCHECKED, 0);
        }
    }
    return TRUE;
}

BOOL SetDlgItemInt(HWND dialog, int id, UINT value, BOOL is_signed)
{
    // Signed output reinterprets the bits, so 4294967295 with is_signed writes -1; the text is
    // ASCII digits and sign, so widening char by char keeps it.
    const std::string text = is_signed != FALSE ? std::to_string(static_cast<int>(value)) : std::to_string(value);
    const std::u16string wide(text.begin(), text.end());
    return SetDlgItemTextW(dialog, id, wide.c_str());
}

UINT GetDlgItemInt(HWND dialog, int id, BOOL* translated, BOOL is_signed)
{
    const auto fail = [&] {
        if (translated != nullptr) {
            *translated = FALSE;
        }
        return 0u;
    };
    HWND item = GetDlgItem(dialog, id);
    if (item == nullptr) {
        return fail();
    }
    const int length = GetWindowTextLengthW(item);
    std::u16string text(static_cast<std::size_t>(length) + 1, u'\0');
    text.resize(static_cast<std::size_t>(GetWindowTextW(item, text.data(), length + 1)));
    std::size_t i = 0;
    // Leading spaces and tabs are skipped; trailing blanks or any other non-digit fail the whole
    // conversion.
    while (i < text.size() && (text[i] == u' ' || text[i] == u'\t')) {
        ++i;
    }
    // A minus sign is accepted only when is_signed, so unsigned text like -5 fails.
    const bool negative = is_signed != FALSE && i < text.size() && text[i] == u'-';
    if (negative) {
        ++i;
    }
    // Empty text, blanks only or a lone minus leave no digits and fail.
    if (i == text.size()) {
        return fail();
    }
    long long value = 0;
    for (; i < text.size(); ++i) {
        if (text[i] < u'0' || text[i] > u'9') {
            return fail();
        }
        value = value * 10 + (text[i] - u'0');
        // Checked after every digit, so value can reach at most limit * 10 + 9 before failing and
        // stays within long long. A negative number may reach 2147483648, so -2147483648 converts.
        const long long limit = is_signed != FALSE ? (negative ? 2147483648LL : 2147483647LL) : 4294967295LL;
        if (value > limit) {
            return fail();
        }
    }
    if (translated != nullptr) {
        *translated = TRUE;
    }
    // A negative result comes back as its unsigned bits: -1 returns 4294967295.
    return static_cast<UINT>(negative ? -value : value);
}
