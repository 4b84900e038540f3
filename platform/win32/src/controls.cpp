// The static and button controls.
#include <algorithm>

#include "window_internal.h"

namespace kvwin::detail {

namespace {

// Window procedures for static and button controls, each keeping its per-window state in a
// ControlState subtype fetched through control_state. A bitmap static loads its bitmap from its
// creation title, resizes itself to the bitmap unless its style keeps its size, and frees a bitmap
// it loaded when it gets WM_NCDESTROY; STM_SETIMAGE swaps in a caller's bitmap and hands the old
// one back. Buttons track a check state and a pushed flag. A press by mouse or Space sets pushed,
// and the matching release calls click_button, which advances automatic check states, unchecks the
// other automatic radio buttons of the group and reports BN_CLICKED through notify_command.
struct StaticState : ControlState {
    HBITMAP image = nullptr;
    bool owns_image = false;  // loaded by the control from its title; freed with it
};

struct ButtonState : ControlState {
    // One of BST_UNCHECKED, BST_CHECKED or BST_INDETERMINATE; BM_SETCHECK folds any other value
    // into these.
    UINT check = BST_UNCHECKED;
    // Set by a mouse press or Space; a release clicks only while it is set, so a release with no
    // press before it does nothing.
    bool pushed = false;
};

bool is_bitmap_static(const Window& w)
{
    return (w.style & SS_TYPEMASK) == SS_BITMAP;
}

// A bitmap static takes the bitmap's size unless told to keep its own.
void fit_to_image(Window& w, HBITMAP image)
{
    // A null image, SS_REALSIZECONTROL or SS_CENTERIMAGE leaves the control's rectangle as it is.
    if (image == nullptr || (w.style & (SS_REALSIZECONTROL | SS_CENTERIMAGE)) != 0) {
        return;
    }
    int width = 0, height = 0;
    const std::uint32_t* pixels = nullptr;
    if (!kvwin::bitmap_pixels(image, width, height, pixels)) {
        return;
    }
    // The insets are added so the bitmap fills the client area: a 32x16 bitmap with 1-pixel insets
    // on every side makes the window 34x18.
    w.rect.right = w.rect.left + width + w.insets.left + w.insets.right;
    w.rect.bottom = w.rect.top + height + w.insets.top + w.insets.bottom;
}

void set_image(Window& w, StaticState& s, HBITMAP image, bool owned)
{
    // An owned previous bitmap is freed unless it is the handle being set again, so setting the
    // same bitmap twice doesn't delete the live one.
    if (s.owns_image && s.image != nullptr && s.image != image) {
        DeleteObject(s.image);
    }
    s.image = image;
    s.owns_image = owned;
    fit_to_image(w, image);
}

void click_button(HWND window, Window& w, ButtonState& s)
{
    switch (w.style & BS_TYPEMASK) {
    case BS_AUTOCHECKBOX: s.check = s.check == BST_CHECKED ? BST_UNCHECKED : BST_CHECKED; break;
    // Cycles unchecked, checked, indeterminate and back: from indeterminate (2 + 1) % 3 = 0.
    case BS_AUTO3STATE: s.check = (s.check + 1) % 3; break;
    case BS_AUTORADIOBUTTON: {
        s.check = BST_CHECKED;
        // The other automatic radio buttons of the group (up to the next WS_GROUP) go off.
        auto parent = find_window(w.parent);
        // Without a parent, or when this button isn't among its children, only this button is
        // checked.
        if (!parent) {
            break;
        }
        const auto& siblings = parent->children;
        auto self = std::find(siblings.begin(), siblings.end(), window);
        if (self == siblings.end()) {
            break;
        }
        // Walks back from this button to the nearest sibling with WS_GROUP, stopping at the first
        // child; a WS_GROUP on this button itself makes it the start.
        auto first = self;
        while (first != siblings.begin()) {
            auto f = find_window(*first);
            if (f && (f->style & WS_GROUP) != 0) {
                break;
            }
            --first;
        }
        for (auto it = first; it != siblings.end(); ++it) {
            auto o = find_window(*it);
            if (!o) {
                continue;
            }
            // The group ends at the next WS_GROUP after its first member; siblings missing from
            // the window table are skipped without ending it.
            if (it != first && (o->style & WS_GROUP) != 0) {
                break;
            }
            // Only automatic radio buttons are unchecked; plain radio buttons and other controls
            // in the group keep their state.
            if (*it != window && (o->style & BS_TYPEMASK) == BS_AUTORADIOBUTTON) {
                control_state<ButtonState>(*o).check = BST_UNCHECKED;
                invalidate(*it);
            }
        }
        break;
    }
    default: break;
    }
    // Every button type is redrawn and reports BN_CLICKED, including types whose check state the
    // switch leaves alone.
    invalidate(window);
    notify_command(window, BN_CLICKED);
}

}  // namespace

LRESULT static_proc(HWND window, UINT message, WPARAM wparam, LPARAM lparam)
{
    auto w = find_window(window);
    if (!w) {
        return 0;
    }
    StaticState& s = control_state<StaticState>(*w);
    switch (message) {
    case WM_CREATE: {
        const auto* cs = reinterpret_cast<const CREATESTRUCTW*>(lparam);
        if (is_bitmap_static(*w) && cs != nullptr && cs->lpszName != nullptr) {
            // The title names the bitmap: (0xFFFF, id) or a resource name.
            LPCWSTR name = cs->lpszName[0] == 0xFFFF ? MAKEINTRESOURCEW(cs->lpszName[1]) : cs->lpszName;
            // A title that names no loadable bitmap leaves the static with no image.
            if (HBITMAP image = LoadBitmapW(cs->hInstance, name)) {
                set_image(*w, s, image, true);
            }
        }
        return 0;
    }
    case STM_SETIMAGE: {
        if (wparam != IMAGE_BITMAP) {
            return 0;
        }
        const HBITMAP previous = s.image;
        const bool was_owned = s.owns_image;
        // set_image frees an owned previous bitmap, so ownership is dropped before the swap; the
        // returned handle is then the caller's to free.
        if (was_owned) {
            s.owns_image = false;  // handed back to the caller
        }
        // The new bitmap is marked unowned, so WM_NCDESTROY won't delete it.
        set_image(*w, s, reinterpret_cast<HBITMAP>(lparam), false);
        invalidate(window);
        return reinterpret_cast<LRESULT>(previous);
    }
    case WM_GETDLGCODE: return static_cast<LRESULT>(DLGC_STATIC);
    case STM_GETIMAGE: return wparam == IMAGE_BITMAP ? reinterpret_cast<LRESULT>(s.image) : 0;
    case WM_LBUTTONUP:
        if ((w->style & SS_NOTIFY) != 0 && w->parent != nullptr) {
            // With SS_NOTIFY a release sends WM_COMMAND to the parent, with the control's id in
            // the low word and notification code 0 in the high word.
            SendMessageW(w->parent, WM_COMMAND, MAKELONG(static_cast<WORD>(w->id), 0),
                         reinterpret_cast<LPARAM>(window));
        }
        return 0;
    case WM_NCDESTROY:
        // Only a bitmap the control loaded from its title is freed; one set by STM_SETIMAGE
        // belongs to whoever set it.
        if (s.owns_image && s.image != nullptr) {
            DeleteObject(s.image);
        }
        s.image = nullptr;
        return 0;
    default: return DefWindowProcW(window, message, wparam, lparam);
    }
}

LRESULT button_proc(HWND window, UINT message, WPARAM wparam, LPARAM lparam)
{
    auto w = find_window(window);
    if (!w) {
        return 0;
    }
    ButtonState& s = control_state<ButtonState>(*w);
    const UINT type = w->style & BS_TYPEMASK;
    // Push buttons, group boxes and other types report no check state and ignore BM_SETCHECK.
    const bool checkable = type == BS_CHECKBOX || type == BS_AUTOCHECKBOX || type == BS_3STATE || type == BS_AUTO3STATE
        || type == BS_RADIOBUTTON || type == BS_AUTORADIOBUTTON;
    switch (message) {
    case BM_GETCHECK: return checkable ? s.check : BST_UNCHECKED;
    case BM_SETCHECK: {
        if (!checkable) {
            return 0;
        }
        UINT check = static_cast<UINT>(wparam);
        // Only 3-state types keep indeterminate; other checkable buttons treat it as checked. Any
        // value above indeterminate, such as 7, becomes unchecked.
        if (check == BST_INDETERMINATE && type != BS_3STATE && type != BS_AUTO3STATE) {
            check = BST_CHECKED;
        }
        if (check > BST_INDETERMINATE) {
            check = BST_UNCHECKED;
        }
        if (s.check != check) {
            s.check = check;
            invalidate(window);
        }
        return 0;
    }
    case BM_GETSTATE:
        return static_cast<LRESULT>((checkable ? s.check : 0u) | (s.pushed ? BST_PUSHED : 0u)
                                    | (GetFocus() == window ? BST_FOCUS : 0u));
    case BM_SETSTATE:
        s.pushed = wparam != 0;
        invalidate(window);
        return 0;
    // Replays a press and a release, so the same pushed-then-click path runs as for the mouse; a
    // disabled button ignores it.
    case BM_CLICK:
        if ((w->style & WS_DISABLED) != 0) {
            return 0;
        }
        SendMessageW(window, WM_LBUTTONDOWN, 0, 0);
        SendMessageW(window, WM_LBUTTONUP, 0, 0);
        return 0;
    case WM_LBUTTONDOWN:
        s.pushed = true;
        // A group box doesn't take focus on a press, but pushed is still set, so the release still
        // clicks it.
        if (type != BS_GROUPBOX) {
            SetFocus(window);
        }
        return 0;
    case WM_LBUTTONUP:
        if (s.pushed) {
            s.pushed = false;
            click_button(window, *w, s);
        }
        return 0;
    case WM_KEYDOWN:
        // Space presses the button; letting go of it clicks.
        if (wparam == VK_SPACE) {
            s.pushed = true;
            invalidate(window);
        }
        return 0;
    case WM_KEYUP:
        if (wparam == VK_SPACE && s.pushed) {
            s.pushed = false;
            click_button(window, *w, s);
        }
        return 0;
    case BM_SETSTYLE:
        // Only the type bits are replaced, so bits such as WS_TABSTOP stay; lparam isn't read and
        // the button always redraws.
        w->style = (w->style & ~BS_TYPEMASK) | (static_cast<DWORD>(wparam) & BS_TYPEMASK);
        invalidate(window);
        return 0;
    case WM_GETDLGCODE:
        // The dialog keyboard code relies on these: Enter presses a focused push button, arrows
        // click automatic radio buttons, and a group box answers as a static.
        switch (type) {
        case BS_DEFPUSHBUTTON: return static_cast<LRESULT>(DLGC_BUTTON | DLGC_DEFPUSHBUTTON);
        case BS_PUSHBUTTON: return static_cast<LRESULT>(DLGC_BUTTON | DLGC_UNDEFPUSHBUTTON);
        case BS_RADIOBUTTON:
        case BS_AUTORADIOBUTTON: return static_cast<LRESULT>(DLGC_BUTTON | DLGC_RADIOBUTTON);
        case BS_GROUPBOX: return static_cast<LRESULT>(DLGC_STATIC);
        default: return static_cast<LRESULT>(DLGC_BUTTON);
        }
    case WM_SETFOCUS:
    case WM_KILLFOCUS: invalidate(window); return 0;
    default: return DefWindowProcW(window, message, wparam, lparam);
    }
}

}  // namespace kvwin::detail
