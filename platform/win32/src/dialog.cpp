// Dialogs: creation from templates in dialog units, the dialog procedure protocol, dialog
// items, fonts and base units.
#include <cstring>
#include <functional>
#include <limits>
#include <map>
#include <mutex>

#include "window_internal.h"
#include "win32/resource.h"
#include "win32/system.h"

namespace kvwin::detail {

namespace {

// Builds dialogs from parsed templates and implements the dialog procedure protocol, dialog items
// and dialog fonts. create_from_template turns dialog units into pixels with the font's base
// units, creates the window hidden with its frame added, creates each item as a child, sends
// WM_INITDIALOG and only then shows it. DefDlgProcW calls the application's procedure first and
// falls back to default handling for closing, the default button and the rest. Modal dialogs go
// through run_modal, which disables the owner, runs the display backend's modal loop, destroys the
// dialog and returns the result EndDialog stored. Fonts are synthetic handles in this process-wide
// table, guarded by its mutex, mapping each handle to its metrics.
struct FontTable {
    std::mutex lock;
    std::map<HFONT, FontInfo> fonts;
    std::uintptr_t next = 0x20010;
};

FontTable& font_table()
{
    static FontTable table;
    return table;
}

// Case-insensitive for ASCII letters only, so "ms sans serif" matches; both strings must also end
// together.
bool same_face(const std::u16string& a, const char16_t* b)
{
    std::size_t i = 0;
    for (; i < a.size() && b[i] != u'\0'; ++i) {
        char16_t x = a[i], y = b[i];
        if (x >= u'a' && x <= u'z')
            x = static_cast<char16_t>(x - 32);
        if (y >= u'a' && y <= u'z')
            y = static_cast<char16_t>(y - 32);
        if (x != y) {
            return false;
        }
    }
    return i == a.size() && b[i] == u'\0';
}

int mul_div(int value, int numerator, int denominator)
{
    // Rounded to the nearest, halves away from zero, as MulDiv does.
    const long long product = static_cast<long long>(value) * numerator;
    // With 7 dialog units and base_x 6: 42, then (42 + 2) / 4 = 11; -7 gives -11. Here the
    // denominator is always 4 or 8.
    const long long half = denominator / 2;
    return static_cast<int>(product >= 0 ? (product + half) / denominator : -((-product + half) / denominator));
}

}  // namespace

// The fonts have no glyphs here, only the metrics that place a dialog's controls: the
// character height and the average character width of the font at 96 dots per inch. "MS Sans
// Serif" is a bitmap font with a few sizes and a request takes the largest size not above it;
// other faces scale with the point size.
FontInfo dialog_font(const std::u16string& face, int point_size)
{
    FontInfo f;
    f.face = face;
    f.point_size = point_size;
    // A size of zero or below falls back to the system font and drops the requested face.
    if (point_size <= 0) {
        return system_font();
    }
    if (same_face(face, u"MS Sans Serif")) {
        struct Size {
            int points, height, width;
        };
        static constexpr Size sizes[] = {{8, 13, 6},   {10, 16, 7},  {12, 20, 9},
                                         {14, 24, 10}, {18, 29, 13}, {24, 37, 16}};
        // The sizes are ascending, so the loop ends on the largest not above the request; 11
        // points picks 10 (height 16, width 7), and anything below 8 gets 8.
        Size chosen = sizes[0];
        for (const Size& s : sizes) {
            if (s.points <= point_size) {
                chosen = s;
            }
        }
        f.base_x = chosen.width;
        f.base_y = chosen.height;
        return f;
    }
    // em is the point size in pixels at 96 dpi, rounded to nearest: 9 points gives (864 + 36) / 72
    // = 12, so base_y is 14 and base_x (84 + 6) / 13 = 6.
    const int em = (point_size * 96 + 36) / 72;
    f.base_y = em + 2;
    f.base_x = (f.base_y * 6 + 6) / 13;
    return f;
}

FontInfo system_font()
{
    // These metrics place a dialog without DS_SETFONT and give GetDialogBaseUnits its answer.
    FontInfo f;
    f.face = u"System";
    f.point_size = 10;
    f.base_x = 8;
    f.base_y = 16;
    return f;
}

HFONT make_font(const FontInfo& font)
{
    FontTable& t = font_table();
    std::lock_guard<std::mutex> guard(t.lock);
    // A handle whose face and point size match exactly (case-sensitive) is reused, so dialogs with
    // the same font share one handle; the scan is linear under the lock.
    for (const auto& [handle, known] : t.fonts) {
        if (known.face == font.face && known.point_size == font.point_size) {
            return handle;
        }
    }
    // A new handle is the next counter value, stepping by 4; it is only a key into this table.
    HFONT handle = reinterpret_cast<HFONT>(t.next);
    t.next += 4;
    t.fonts[handle] = font;
    return handle;
}

const FontInfo* find_font(HFONT font)
{
    FontTable& t = font_table();
    std::lock_guard<std::mutex> guard(t.lock);
    // The pointer stays usable after the lock is released because std::map nodes don't move when
    // other entries are inserted.
    auto it = t.fonts.find(font);
    return it == t.fonts.end() ? nullptr : &it->second;  // entries are never removed
}

// Window procedure of the dialog class; each message goes through DefDlgProcW, which consults the
// window's dialog_proc.
LRESULT dialog_class_proc(HWND window, UINT message, WPARAM wparam, LPARAM lparam)
{
    return DefDlgProcW(window, message, wparam, lparam);
}

namespace {

HWND first_tab_stop(const Window& dialog)
{
    for (HWND c : dialog.children) {
        auto w = find_window(c);
        // Judged from the style bits alone, in child order: WS_TABSTOP and WS_VISIBLE set,
        // WS_DISABLED clear. The result becomes WM_INITDIALOG's wparam.
        if (w && (w->style & (WS_TABSTOP | WS_VISIBLE | WS_DISABLED)) == (WS_TABSTOP | WS_VISIBLE)) {
            return c;
        }
    }
    return nullptr;
}

HWND create_from_template(HINSTANCE instance, const kvwin::DialogTemplate& t, HWND owner, DLGPROC proc, LPARAM param)
{
    // A null owner makes an unowned dialog; a non-null one must be a live window.
    if (owner != nullptr && !IsWindow(owner)) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return nullptr;
    }
    // Without DS_SETFONT the system font's base units place everything and the controls aren't
    // sent WM_SETFONT.
    const bool set_font = (t.style & DS_SETFONT) != 0;
    const FontInfo font = set_font ? dialog_font(t.font_face, t.point_size) : system_font();
    const auto px = [&](int dlu) { return mul_div(dlu, font.base_x, 4); };
    const auto py = [&](int dlu) { return mul_div(dlu, font.base_y, 8); };

    // The template gives the client area; the window adds its frame and caption.
    const DWORD style = t.style & ~WS_VISIBLE;  // shown after WM_INITDIALOG
    RECT frame{};
    {
        int edge = 0;
        if ((style & WS_THICKFRAME) != 0) {
            edge = 4;
        } else if ((style & WS_DLGFRAME) != 0 || (t.style & DS_MODALFRAME) != 0) {
            edge = 3;
        } else if ((style & WS_BORDER) != 0) {
            edge = 1;
        }
        // The caption needs both bits of WS_CAPTION. DS_MODALFRAME with WS_CAPTION gives edges of
        // 3 and a top of 21, so the window is 6 pixels wider and 24 taller than its client area.
        const int caption = (style & WS_CAPTION) == WS_CAPTION ? 18 : 0;
        frame = RECT{edge, edge + caption, edge, edge};
    }
    POINT at{px(t.x), py(t.y)};
    // Without DS_ABSALIGN the template's position is relative to the owner's client area and is
    // converted to screen coordinates.
    if (owner != nullptr && (t.style & DS_ABSALIGN) == 0) {
        ClientToScreen(owner, &at);
    }
    // An empty class name uses the standard dialog class.
    const std::u16string class_name = t.class_name.empty() ? std::u16string(WC_DIALOG) : t.class_name;
    HWND dialog = CreateWindowExW(t.ex_style, class_name.c_str(), t.caption.c_str(), style, at.x, at.y,
                                  px(t.cx) + frame.left + frame.right, py(t.cy) + frame.top + frame.bottom, owner,
                                  nullptr, instance, nullptr);
    auto w = find_window(dialog);
    if (!w) {
        return nullptr;
    }
    w->is_dialog = true;
    w->dialog_proc = proc;
    w->dialog_font = font;
    w->insets = frame;
    const HFONT hfont = make_font(font);
    // The dialog itself gets the font handle even without DS_SETFONT.
    SendMessageW(dialog, WM_SETFONT, reinterpret_cast<WPARAM>(hfont), FALSE);

    for (const kvwin::DialogItem& item : t.items) {
        // A title that is a resource id reaches the control as (0xFFFF, id), as in the template.
        char16_t ordinal[3] = {0xFFFF, 0, 0};
        LPCWSTR title = item.text.c_str();
        if (item.text_ordinal) {
            // Only the low 16 bits of the id fit; the third element stays 0 and ends the title.
            ordinal[1] = static_cast<char16_t>(*item.text_ordinal);
            title = ordinal;
        }
        // Empty creation data passes a null lpParam rather than a pointer to nothing.
        const void* creation = item.creation_data.empty() ? nullptr : item.creation_data.data();
        HWND control = CreateWindowExW(item.ex_style, item.class_name.c_str(), title, item.style | WS_CHILD, px(item.x),
                                       py(item.y), px(item.cx), py(item.cy), dialog,
                                       reinterpret_cast<HMENU>(static_cast<UINT_PTR>(item.id)), instance,
                                       const_cast<void*>(creation));
        if (control == nullptr) {
            // DS_NOFAILCREATE skips a control that couldn't be created and goes on building the
            // rest.
            if ((t.style & DS_NOFAILCREATE) != 0) {
                continue;
            }
            // The error is saved so DestroyWindow can't replace it; the whole dialog is torn down
            // and null returned.
            const DWORD error = GetLastError();
            DestroyWindow(dialog);
            SetLastError(error);
            return nullptr;
        }
        if (set_font) {
            SendMessageW(control, WM_SETFONT, reinterpret_cast<WPARAM>(hfont), FALSE);
        }
        SetWindowContextHelpId(control, item.help_id);
    }
    SetWindowContextHelpId(dialog, t.help_id);

    const HWND focus = first_tab_stop(*w);
    // Sent while the dialog is still hidden; the procedure may destroy it or call EndDialog here.
    const LRESULT answer = SendMessageW(dialog, WM_INITDIALOG, reinterpret_cast<WPARAM>(focus), param);
    if (!IsWindow(dialog)) {
        return nullptr;  // the procedure destroyed it
    }
    // A non-FALSE answer puts focus on the first tab stop; FALSE leaves focus to the procedure.
    if (answer != FALSE && focus != nullptr && IsWindow(focus)) {
        SetFocus(focus);
    }
    // A dialog that EndDialog ended during WM_INITDIALOG isn't shown.
    if ((t.style & WS_VISIBLE) != 0 && !w->ended) {
        ShowWindow(dialog, SW_SHOWNORMAL);
        if ((t.style & DS_SETFOREGROUND) != 0) {
            SetForegroundWindow(dialog);
        }
    }
    // Checked again because showing and activating send messages that reach the procedure, which
    // may destroy the dialog.
    return IsWindow(dialog) ? dialog : nullptr;
}

}  // namespace

}  // namespace kvwin::detail

using namespace kvwin::detail;

HWND CreateDialogParamW(HINSTANCE instance, LPCWSTR template_name, HWND owner, DLGPROC proc, LPARAM param)
{
    // A missing resource returns null with whatever error FindResourceW left; one that doesn't
    // parse reports ERROR_RESOURCE_DATA_NOT_FOUND.
    HRSRC found = FindResourceW(instance, template_name, RT_DIALOG);
    if (found == nullptr) {
        return nullptr;
    }
    const void* data = LockResource(LoadResource(instance, found));
    const DWORD size = SizeofResource(instance, found);
    const auto parsed = kvwin::parse_dialog_template(data, size);
    if (!parsed) {
        SetLastError(ERROR_RESOURCE_DATA_NOT_FOUND);
        return nullptr;
    }
    return create_from_template(instance, *parsed, owner, proc, param);
}

HWND CreateDialogIndirectParamW(HINSTANCE instance, LPCDLGTEMPLATEW dialog_template, HWND owner, DLGPROC proc,
                                LPARAM param)
{
    // The in-memory form carries no size: the template's own counts bound the reading.
    const auto parsed = kvwin::parse_dialog_template(
        dialog_template, static_cast<std::size_t>(std::numeric_limits<std::int32_t>::max()));
    if (!parsed) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    return create_from_template(instance, *parsed, owner, proc, param);
}

namespace {

bool is_push_button(HWND control, DWORD type)
{
    auto c = find_window(control);
    // Matches only the exact type, so a BS_DEFPUSHBUTTON doesn't count as a BS_PUSHBUTTON here.
    return c && is_class(*c, WC_BUTTONW) && (c->style & BS_TYPEMASK) == type;
}

// The default push button: the one DM_SETDEFID named, else the first BS_DEFPUSHBUTTON.
int default_button_id(const Window& dialog)
{
    if (dialog.default_id != 0) {
        return dialog.default_id;
    }
    for (HWND c : dialog.children) {
        if (is_push_button(c, BS_DEFPUSHBUTTON)) {
            return GetDlgCtrlID(c);
        }
    }
    return 0;
}

// The old default push button becomes a plain one, the new one shows as the default.
void set_default_button(HWND dialog, Window& w, int id)
{
    // The old default is looked up before default_id changes, because default_button_id reads it.
    HWND old_button = GetDlgItem(dialog, default_button_id(w));
    if (old_button != nullptr && is_push_button(old_button, BS_DEFPUSHBUTTON)) {
        SendMessageW(old_button, BM_SETSTYLE, BS_PUSHBUTTON, TRUE);
    }
    w.default_id = id;
    HWND new_button = GetDlgItem(dialog, id);
    // Only a plain push button is restyled; any other id is still recorded as the default.
    if (new_button != nullptr && is_push_button(new_button, BS_PUSHBUTTON)) {
        SendMessageW(new_button, BM_SETSTYLE, BS_DEFPUSHBUTTON, TRUE);
    }
}

}  // namespace

LRESULT DefDlgProcW(HWND dialog, UINT message, WPARAM wparam, LPARAM lparam)
{
    auto w = find_window(dialog);
    if (!w) {
        return 0;
    }
    if (w->dialog_proc != nullptr) {
        // Reset so a procedure that handles a message without setting a result answers 0.
        w->msg_result = 0;
        const INT_PTR handled = w->dialog_proc(dialog, message, wparam, lparam);
        switch (message) {
        // These answer the procedure's own value.
        case WM_INITDIALOG:
        case WM_CTLCOLORDLG:
        case WM_CTLCOLORSTATIC: return handled;
        default: break;
        }
        // Non-FALSE means handled: the answer is msg_result, not the procedure's return value.
        if (handled != FALSE) {
            return w->msg_result;
        }
        // A procedure that destroyed the dialog while leaving the message unhandled gets no
        // default processing.
        if (!IsWindow(dialog)) {
            return 0;
        }
    }
    switch (message) {
    // Reached only when the dialog has no procedure, since the procedure's answer was returned
    // above otherwise.
    case WM_INITDIALOG: return FALSE;
    case WM_CLOSE:
        // The close box presses Cancel.
        SendMessageW(dialog, WM_COMMAND, MAKELONG(IDCANCEL, BN_CLICKED),
                     reinterpret_cast<LPARAM>(GetDlgItem(dialog, IDCANCEL)));
        return 0;
    case DM_GETDEFID: {
        const int id = default_button_id(*w);
        // Default id 1 answers MAKELONG(1, DC_HASDEFID); no default answers 0, which the Enter key
        // handling reads as none.
        return id != 0 ? static_cast<LRESULT>(static_cast<DWORD>(MAKELONG(id, DC_HASDEFID))) : 0;
    }
    // Answers TRUE whether or not a control has the id.
    case DM_SETDEFID: set_default_button(dialog, *w, static_cast<int>(wparam)); return TRUE;
    default: return DefWindowProcW(dialog, message, wparam, lparam);
    }
}

namespace {

INT_PTR run_modal(HWND owner, const std::function<HWND()>& create)
{
    // The owner is re-enabled at the end only if this call disabled it.
    const bool disable_owner = owner != nullptr && IsWindowEnabled(owner);
    if (disable_owner) {
        EnableWindow(owner, FALSE);
    }
    const HWND dialog = create();
    // Stays -1 when the dialog couldn't be created.
    INT_PTR result = -1;
    if (dialog != nullptr) {
        auto w = find_window(dialog);
        // Set after creation, so an EndDialog during WM_INITDIALOG doesn't re-enable the owner;
        // the end of this function does that.
        w->modal = true;
        if (!w->ended) {
            ShowWindow(dialog, SW_SHOWNORMAL);
            // Skipped when the procedure ended the dialog during WM_INITDIALOG.
            kvwin::display_backend_shared()->run_modal(dialog);
        }
        // When the loop returns without EndDialog, WM_CLOSE lets the procedure end the dialog (by
        // default it presses Cancel); failing that it ends with IDCANCEL.
        if (IsWindow(dialog) && !w->ended) {
            SendMessageW(dialog, WM_CLOSE, 0, 0);  // no more input: the close box
        }
        if (IsWindow(dialog) && !w->ended) {
            EndDialog(dialog, IDCANCEL);
        }
        result = w->ended ? w->end_result : IDCANCEL;
        if (IsWindow(dialog)) {
            DestroyWindow(dialog);
        }
    }
    if (disable_owner && IsWindow(owner)) {
        EnableWindow(owner, TRUE);
        SetActiveWindow(owner);
    }
    return result;
}

}  // namespace

INT_PTR DialogBoxParamW(HINSTANCE instance, LPCWSTR template_name, HWND owner, DLGPROC proc, LPARAM param)
{
    return run_modal(owner, [&] { return CreateDialogParamW(instance, template_name, owner, proc, param); });
}

INT_PTR DialogBoxIndirectParamW(HINSTANCE instance, LPCDLGTEMPLATEW dialog_template, HWND owner, DLGPROC proc,
                                LPARAM param)
{
    return run_modal(owner, [&] { return CreateDialogIndirectParamW(instance, dialog_template, owner, proc, param); });
}

BOOL EndDialog(HWND dialog, INT_PTR result)
{
    auto w = checked_window(dialog);
    if (!w) {
        return FALSE;
    }
    // The window isn't destroyed here; run_modal destroys a modal dialog once its loop returns.
    w->ended = true;
    w->end_result = result;
    // A modal dialog gives the owner back before it goes, so the owner can be activated.
    if (w->modal && w->owner != nullptr && !IsWindowEnabled(w->owner)) {
        // The owner is enabled before the dialog hides, so activation can pass to it.
        EnableWindow(w->owner, TRUE);
    }
    ShowWindow(dialog, SW_HIDE);
    return TRUE;
}

HWND GetDlgItem(HWND dialog, int id)
{
    auto w = checked_window(dialog);
    if (!w) {
        return nullptr;
    }
    // Ids compare as unsigned 32-bit values, so -1 matches a control whose id is 0xFFFFFFFF; the
    // first direct child with the id wins.
    const auto wanted = static_cast<UINT_PTR>(static_cast<UINT>(id));
    for (HWND c : w->children) {
        auto child = find_window(c);
        if (child && child->id == wanted) {
            return c;
        }
    }
    SetLastError(ERROR_CONTROL_ID_NOT_FOUND);
    return nullptr;
}

int GetDlgCtrlID(HWND window)
{
    auto w = checked_window(window);
    // A window without WS_CHILD has no control id and answers 0.
    if (!w || (w->style & WS_CHILD) == 0) {
        return 0;
    }
    return static_cast<int>(w->id);
}

BOOL SetDlgItemTextW(HWND dialog, int id, LPCWSTR text)
{
    HWND item = GetDlgItem(dialog, id);
    return item != nullptr ? SetWindowTextW(item, text) : FALSE;
}

UINT GetDlgItemTextW(HWND dialog, int id, LPWSTR buffer, int max_count)
{
    HWND item = GetDlgItem(dialog, id);
    if (item == nullptr) {
        // The buffer is emptied so the caller doesn't read stale text.
        if (buffer != nullptr && max_count > 0) {
            buffer[0] = u'\0';
        }
        return 0;
    }
    return static_cast<UINT>(GetWindowTextW(item, buffer, max_count));
}

LRESULT SendDlgItemMessageW(HWND dialog, int id, UINT message, WPARAM wparam, LPARAM lparam)
{
    HWND item = GetDlgItem(dialog, id);
    return item != nullptr ? SendMessageW(item, message, wparam, lparam) : 0;
}

BOOL MapDialogRect(HWND dialog, RECT* rect)
{
    auto w = checked_window(dialog);
    // A window that isn't a dialog, or a null rect, fails with ERROR_INVALID_WINDOW_HANDLE; an
    // invalid handle fails without this error being set here.
    if (!w || rect == nullptr || !w->is_dialog) {
        if (w) {
            SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        }
        return FALSE;
    }
    const FontInfo& f = w->dialog_font;
    // With base units 6 and 13, a right edge of 50 units maps to 75 pixels and a bottom of 14 to
    // 23, since 182 / 8 = 22.75 rounds up.
    rect->left = mul_div(rect->left, f.base_x, 4);
    rect->right = mul_div(rect->right, f.base_x, 4);
    rect->top = mul_div(rect->top, f.base_y, 8);
    rect->bottom = mul_div(rect->bottom, f.base_y, 8);
    return TRUE;
}

LONG GetDialogBaseUnits()
{
    const FontInfo f = system_font();
    // The width goes in the low word and the height in the high: MAKELONG(8, 16).
    return MAKELONG(f.base_x, f.base_y);
}
