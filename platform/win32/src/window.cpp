// The window manager: windows behind HWND, classes, message dispatch, texts, visibility,
// rectangles, activation and focus.
#include <algorithm>
#include <cstring>
#include <functional>
#include <map>
#include <mutex>

#include "paint_internal.h"
#include "window_internal.h"
#include "win32/system.h"
#include "win32/text.h"

// The error that GetWindowLongPtrW and SetWindowLongPtrW set for an index they do not handle.
#define ERROR_INVALID_INDEX 1413L

namespace kvwin::detail {

// Destructor of ControlState, the base of per-control state such as TrackbarState.
ControlState::~ControlState() = default;

namespace {

// The single process-wide registry. Its lock guards only the Manager's own members. Window objects
// are read and changed through the shared_ptr copies that find_window hands out.
struct Manager {
    std::mutex lock;
    // Entries are shared_ptr, so a caller still holding find_window's result keeps the Window
    // alive after DestroyWindow erases the entry.
    std::map<HWND, std::shared_ptr<Window>> windows;
    // Only windows created without WS_CHILD are listed here. GetWindow walks top-level siblings in
    // this order.
    std::vector<HWND> top_level;                        // in creation order
    // RegisterClassW inserts at the front, so find_class reaches a program class before a built-in
    // of the same name.
    std::vector<std::shared_ptr<WindowClass>> classes;  // program classes first, then built-ins
    // Each new window takes the next handle and the counter grows by 4. A destroyed window's
    // handle is not handed out again.
    std::uintptr_t next_handle = 0x10010;
    WORD next_atom = 0xC000;
    // A top-level window, or null. SetActiveWindow and SetForegroundWindow store top_level_of
    // their argument.
    HWND active = nullptr;
    HWND foreground = nullptr;
    // May be any window, child or top-level. Cleared when that window is disabled or destroyed.
    HWND focus = nullptr;
    HWND capture = nullptr;
    // Written by set_modifiers and read only by GetKeyState.
    bool shift = false;  // modifier keys of the input being given
    bool control = false;
    bool alt = false;
};

Manager& manager()
{
    // Built on first use; initialization of a function-local static is thread-safe in C++11.
    static Manager m;
    return m;
}

void ensure_builtin_classes();

// Folds only ASCII a to z to upper case; any other character must match exactly. For example,
// "Button" equals "BUTTON", but strings of different lengths never match.
bool same_name(const std::u16string& a, const std::u16string& b)
{
    if (a.size() != b.size()) {
        return false;
    }
    for (std::size_t i = 0; i < a.size(); ++i) {
        char16_t x = a[i], y = b[i];
        if (x >= u'a' && x <= u'z')
            x = static_cast<char16_t>(x - 32);
        if (y >= u'a' && y <= u'z')
            y = static_cast<char16_t>(y - 32);
        if (x != y) {
            return false;
        }
    }
    return true;
}

std::shared_ptr<WindowClass> find_class(LPCWSTR name)
{
    // Registering the built-ins first means the first lookup in the process already finds them.
    ensure_builtin_classes();
    Manager& m = manager();
    std::lock_guard<std::mutex> guard(m.lock);
    for (const auto& c : m.classes) {
        // An integer resource name is compared with the class atom. A string is compared by name
        // without regard to ASCII case.
        if (IS_INTRESOURCE(name) ? c->atom == static_cast<WORD>(reinterpret_cast<ULONG_PTR>(name))
                                 : same_name(c->name, name)) {
            return c;
        }
    }
    return nullptr;
}

// Frame and caption around the client area, from the style.
RECT insets_for(DWORD style, DWORD ex_style)
{
    int frame = 0;
    // A thick frame takes precedence over a dialog frame, and a dialog frame over a plain border.
    if ((style & WS_THICKFRAME) != 0) {
        frame = 4;
    } else if ((style & WS_DLGFRAME) != 0 || (ex_style & WS_EX_DLGMODALFRAME) != 0) {
        frame = 3;
    } else if ((style & WS_BORDER) != 0) {
        frame = 1;
    }
    if ((ex_style & WS_EX_CLIENTEDGE) != 0) {
        frame += 2;
    }
    // WS_CAPTION is two bits, so both must be set. For example, WS_OVERLAPPEDWINDOW gives {4, 22,
    // 4, 4}, and adding WS_EX_CLIENTEDGE gives {6, 24, 6, 6}. WS_CAPTION without a thick frame
    // sets WS_DLGFRAME, so the frame is 3 and the top 21.
    const int caption = (style & WS_CAPTION) == WS_CAPTION ? 18 : 0;
    return RECT{frame, frame + caption, frame, frame};
}

HWND top_level_of(HWND handle)
{
    auto w = find_window(handle);
    // Climbs only while the window is a child. The walk stops at a window whose parent handle no
    // longer resolves and returns that window.
    while (w && w->parent != nullptr && (w->style & WS_CHILD) != 0) {
        auto up = find_window(w->parent);
        if (!up) {
            break;
        }
        w = up;
    }
    return w ? w->handle : nullptr;
}

// The window and its descendants, parents before children.
void collect_tree(HWND handle, std::vector<HWND>& out)
{
    auto w = find_window(handle);
    if (!w) {
        return;
    }
    out.push_back(handle);
    // The list is copied because find_window's lock is not held here, so the walk works on a
    // snapshot.
    const auto children = w->children;
    for (HWND c : children) {
        collect_tree(c, out);
    }
}

}  // namespace

std::shared_ptr<Window> find_window(HWND handle)
{
    if (handle == nullptr) {
        return nullptr;
    }
    Manager& m = manager();
    std::lock_guard<std::mutex> guard(m.lock);
    auto it = m.windows.find(handle);
    // Answers null for a null, never issued or destroyed handle. The lock covers only the map
    // lookup.
    return it == m.windows.end() ? nullptr : it->second;
}

std::shared_ptr<Window> checked_window(HWND handle)
{
    auto w = find_window(handle);
    if (!w) {
        // The last error is set only on failure; a found window leaves it untouched.
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    }
    return w;
}

void register_builtin_class(const std::u16string& name, WNDPROC proc, UINT style)
{
    Manager& m = manager();
    std::lock_guard<std::mutex> guard(m.lock);
    auto c = std::make_shared<WindowClass>();
    c->name = name;
    c->proc = proc;
    c->style = style;
    c->builtin = true;
    // Built-ins and program classes draw atoms from the same counter, so no two classes share an
    // atom.
    c->atom = m.next_atom++;
    m.classes.push_back(std::move(c));
}

namespace {

void ensure_builtin_classes()
{
    static std::once_flag once;
    // call_once registers the built-ins exactly once even when several threads look up a class at
    // the same time.
    std::call_once(once, [] {
        register_builtin_class(WC_DIALOG, dialog_class_proc);
        register_builtin_class(WC_STATICW, static_proc);
        register_builtin_class(WC_BUTTONW, button_proc);
        register_builtin_class(PROGRESS_CLASSW, progress_proc);
        register_builtin_class(WC_COMBOBOXW, combo_proc);
        register_builtin_class(WC_EDITW, edit_proc);
        register_builtin_class(TRACKBAR_CLASSW, trackbar_proc);
    });
}

}  // namespace

void notify(HWND window, WindowEvent event)
{
    // The shared_ptr copy keeps the backend alive for the duration of the call.
    const auto backend = display_backend_shared();
    backend->window_event(window, event);
}

LRESULT notify_command(HWND control, int code)
{
    auto w = find_window(control);
    if (!w || w->parent == nullptr) {
        return 0;
    }
    // The low word is the control id and the high word the notification code; lParam is the
    // control. A control without a parent gets 0.
    return SendMessageW(w->parent, WM_COMMAND, MAKELONG(static_cast<WORD>(w->id), static_cast<WORD>(code)),
                        reinterpret_cast<LPARAM>(control));
}

LRESULT notify_parent(HWND control, NMHDR& header, UINT code)
{
    auto w = find_window(control);
    if (!w || w->parent == nullptr) {
        return 0;
    }
    // The header's routing fields are filled here, so callers only zero it. wParam repeats the id.
    header.hwndFrom = control;
    header.idFrom = w->id;
    header.code = code;
    return SendMessageW(w->parent, WM_NOTIFY, w->id, reinterpret_cast<LPARAM>(&header));
}

void invalidate(HWND window)
{
    if (auto w = find_window(window)) {
        // paint_marked consumes this flag. The state_changed event tells the display backend that
        // something needs repainting.
        w->needs_paint = true;
        notify(window, WindowEvent::state_changed);
    }
}

void paint_one(HWND window, HDC dc)
{
    auto w = find_window(window);
    if (!w) {
        return;
    }
    // The flag is cleared before painting. An invalidate made during the paint sets it again, and
    // paint_tree's next pass picks it up.
    w->needs_paint = false;
    if (dc != nullptr) {
        // With a caller's DC the window's WM_PAINT alone draws. There is no frame, background or
        // font selection.
        SendMessageW(window, WM_PAINT, reinterpret_cast<WPARAM>(dc), 0);
    } else {
        // As BeginPaint would: the frame or border first, then the background, then the
        // window's own drawing on its client DC (which owner-draw and custom-draw pass on).
        if (has_nonclient(window)) {
            WindowDc whole(window, true);
            paint_nonclient(window, whole.get());
        }
        WindowDc client(window, false);
        select_window_font(window, client.get());
        erase_background(window, client.get());
        SendMessageW(window, WM_PAINT, reinterpret_cast<WPARAM>(client.get()), 0);
    }
    notify(window, WindowEvent::painted);
}

namespace {

// Paints the marked windows of a tree, parents before children; a window painted over its
// children has them painted again. Answers whether anything was painted.
bool paint_marked(HWND window, HDC dc, bool parent_painted, bool visible)
{
    auto w = find_window(window);
    // Only the root may be painted while hidden, when the whole tree is asked for. Children are
    // called with visible false, so a hidden child and its subtree are skipped.
    if (!w || !(visible || (w->style & WS_VISIBLE) != 0)) {
        return false;
    }
    // A parent that painted has drawn over its children, so each visible descendant paints too,
    // marked or not.
    const bool paint = w->needs_paint || parent_painted;
    if (paint) {
        paint_one(window, dc);
    }
    bool painted = paint;
    const auto children = w->children;
    for (HWND child : children) {
        // The recursion comes first in the expression, so each child is visited even after
        // something has already painted.
        painted = paint_marked(child, dc, paint, false) || painted;
    }
    return painted;
}

}  // namespace

void paint_tree(HWND window, bool everything, HDC dc)
{
    // A paint handler may change windows again (a slider's custom draw that writes an edit
    // that moves the slider); those are painted again, a bounded number of times.
    constexpr int kMaxPasses = 8;
    // An ordinary paint of a hidden tree does nothing; the whole-tree paint skips this check.
    if (!everything && !IsWindowVisible(window)) {
        return;
    }
    if (everything) {
        if (auto w = find_window(window)) {
            w->needs_paint = true;
        }
    }
    // For example, pass 1 paints the tree, and a handler's change marks another window. Pass 2
    // paints that one, and pass 3 finds nothing marked and returns. At most 8 passes run.
    for (int pass = 0; pass < kMaxPasses; ++pass) {
        if (!paint_marked(window, dc, false, everything)) {
            return;
        }
    }
}

bool is_class(const Window& w, const char16_t* name)
{
    // Only built-in classes match, so a program class registered with a built-in's name is not
    // treated as that control.
    return w.window_class->builtin && same_name(w.window_class->name, name);
}

void set_modifiers(bool shift, bool control, bool alt)
{
    Manager& m = manager();
    std::lock_guard<std::mutex> guard(m.lock);
    m.shift = shift;
    m.control = control;
    m.alt = alt;
}

std::vector<HWND> top_level_windows_now()
{
    Manager& m = manager();
    std::lock_guard<std::mutex> guard(m.lock);
    // A copy is returned, so callers can walk the list without holding the lock.
    return m.top_level;
}

}  // namespace kvwin::detail

using namespace kvwin::detail;

// ---------------------------------------------------------------------------------------
// Classes.

WORD RegisterClassW(const WNDCLASSW* wc)
{
    // The name must be a non-empty string; atoms are refused.
    if (wc == nullptr || wc->lpfnWndProc == nullptr || wc->lpszClassName == nullptr || IS_INTRESOURCE(wc->lpszClassName)
        || wc->lpszClassName[0] == u'\0') {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    // Looking up the empty name only forces the built-ins to be registered before this class goes
    // in front of them.
    find_class(u"");  // makes the built-in classes first
    Manager& m = manager();
    std::lock_guard<std::mutex> guard(m.lock);
    for (const auto& c : m.classes) {
        // Only program classes count as duplicates. A program class may take a built-in's name and
        // then shadows it in find_class.
        if (!c->builtin && same_name(c->name, wc->lpszClassName)) {
            SetLastError(ERROR_CLASS_ALREADY_EXISTS);
            return 0;
        }
    }
    auto c = std::make_shared<WindowClass>();
    c->name = wc->lpszClassName;
    c->proc = wc->lpfnWndProc;
    c->style = wc->style;
    c->instance = wc->hInstance;
    c->background = wc->hbrBackground;
    c->atom = m.next_atom++;
    const WORD atom = c->atom;
    m.classes.insert(m.classes.begin(), std::move(c));
    return atom;
}

BOOL UnregisterClassW(LPCWSTR name, HINSTANCE)
{
    if (name == nullptr) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    Manager& m = manager();
    std::lock_guard<std::mutex> guard(m.lock);
    for (auto it = m.classes.begin(); it != m.classes.end(); ++it) {
        const auto& c = *it;
        const bool match = IS_INTRESOURCE(name) ? c->atom == static_cast<WORD>(reinterpret_cast<ULONG_PTR>(name))
                                                : same_name(c->name, name);
        // Built-in classes can never be removed. A name that matches only a built-in ends in
        // ERROR_CANNOT_FIND_WND_CLASS. The instance argument is ignored.
        if (match && !c->builtin) {
            m.classes.erase(it);
            return TRUE;
        }
    }
    SetLastError(ERROR_CANNOT_FIND_WND_CLASS);
    return FALSE;
}

BOOL GetClassInfoW(HINSTANCE, LPCWSTR name, WNDCLASSW* wc)
{
    if (name == nullptr || wc == nullptr) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    auto c = find_class(name);
    if (!c) {
        SetLastError(ERROR_CANNOT_FIND_WND_CLASS);
        return FALSE;
    }
    *wc = WNDCLASSW{};
    wc->style = c->style;
    wc->lpfnWndProc = c->proc;
    wc->hInstance = c->instance;
    wc->hbrBackground = c->background;
    wc->lpszClassName = c->name.c_str();  // lives as long as the class
    return TRUE;
}

int GetClassNameW(HWND window, LPWSTR buffer, int max_count)
{
    auto w = checked_window(window);
    if (!w || buffer == nullptr || max_count <= 0) {
        return 0;
    }
    const std::u16string& name = w->window_class->name;
    // One place is kept for the terminator. For example, "Button" with max_count 4 gives "But" and
    // returns 3.
    const std::size_t n = std::min<std::size_t>(name.size(), static_cast<std::size_t>(max_count - 1));
    std::memcpy(buffer, name.data(), n * sizeof(char16_t));
    buffer[n] = u'\0';
    return static_cast<int>(n);
}

// ---------------------------------------------------------------------------------------
// Creation and destruction.

HWND CreateWindowExW(DWORD ex_style, LPCWSTR class_name, LPCWSTR window_name, DWORD style, int x, int y, int width,
                     int height, HWND parent, HMENU menu, HINSTANCE instance, LPVOID param)
{
    if (class_name == nullptr) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    auto window_class = find_class(class_name);
    if (!window_class) {
        SetLastError(ERROR_CANNOT_FIND_WND_CLASS);
        return nullptr;
    }
    // The parent is checked before anything is allocated, so a failure leaves no partial window
    // behind.
    if (parent != nullptr && !IsWindow(parent)) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return nullptr;
    }
    const bool child = (style & WS_CHILD) != 0;
    if (child && parent == nullptr) {
        SetLastError(ERROR_TLW_WITH_WSCHILD);
        return nullptr;
    }

    auto w = std::make_shared<Window>();
    w->window_class = window_class;
    w->proc = window_class->proc;
    w->instance = instance;
    // WS_VISIBLE is held back during WM_NCCREATE and WM_CREATE. The window is shown afterwards
    // through ShowWindow, so WM_SHOWWINDOW and the shown event happen.
    w->style = style & ~WS_VISIBLE;
    w->ex_style = ex_style;
    // The insets are computed once from the creation styles. Later style changes through
    // SetWindowLongPtrW do not update them.
    w->insets = insets_for(style, ex_style);
    // Negative sizes become 0. The creation structure still reports the width and height as given.
    w->rect = RECT{x, y, x + std::max(width, 0), y + std::max(height, 0)};
    if (child) {
        w->parent = parent;
        // For a child, hMenu carries the control id.
        w->id = reinterpret_cast<UINT_PTR>(menu);
    } else {
        // A top-level window's owner is the top-level ancestor of the given parent, never a child.
        w->owner = parent != nullptr ? top_level_of(parent) : nullptr;
    }

    Manager& m = manager();
    {
        std::lock_guard<std::mutex> guard(m.lock);
        // The handle is registered before any message is sent, so the window procedure can already
        // use find_window and SendMessageW during creation.
        w->handle = reinterpret_cast<HWND>(m.next_handle);
        m.next_handle += 4;
        m.windows[w->handle] = w;
        if (!child) {
            m.top_level.push_back(w->handle);
        }
    }
    const HWND handle = w->handle;
    if (child) {
        if (auto p = find_window(parent)) {
            // Children are kept in creation order. GW_CHILD, sibling walks and painting follow it.
            p->children.push_back(handle);
        }
    }

    CREATESTRUCTW cs{};
    cs.lpCreateParams = param;
    cs.hInstance = instance;
    cs.hMenu = menu;
    cs.hwndParent = parent;
    cs.cy = height;
    cs.cx = width;
    cs.y = y;
    cs.x = x;
    cs.style = static_cast<LONG>(style);
    cs.lpszName = window_name;
    cs.lpszClass = class_name;
    cs.dwExStyle = ex_style;
    const LPARAM lp = reinterpret_cast<LPARAM>(&cs);
    // WM_CREATE is not sent when WM_NCCREATE answers FALSE. A failure at either step destroys the
    // half-made window and returns null.
    if (SendMessageW(handle, WM_NCCREATE, 0, lp) == FALSE || SendMessageW(handle, WM_CREATE, 0, lp) == -1) {
        DestroyWindow(handle);
        return nullptr;
    }
    notify(handle, kvwin::WindowEvent::created);
    // The create handlers may have destroyed the window. That case returns null rather than a dead
    // handle.
    if ((style & WS_VISIBLE) != 0 && IsWindow(handle)) {
        ShowWindow(handle, SW_SHOW);
    }
    return IsWindow(handle) ? handle : nullptr;
}

BOOL IsWindow(HWND window)
{
    return find_window(window) ? TRUE : FALSE;
}

BOOL DestroyWindow(HWND window)
{
    auto w = checked_window(window);
    if (!w) {
        return FALSE;
    }
    // A nested call made while this window is being torn down returns TRUE without repeating the
    // work.
    if (w->destroying) {
        return TRUE;
    }
    std::vector<HWND> tree;
    collect_tree(window, tree);
    for (HWND h : tree) {
        if (auto t = find_window(h)) {
            // The whole tree is marked before any message goes out. Nested DestroyWindow calls and
            // the owned-window loop then skip windows already on their way out.
            t->destroying = true;
        }
    }
    // Owned windows go first.
    for (HWND other : top_level_windows_now()) {
        auto o = find_window(other);
        if (o && o->owner == window && !o->destroying) {
            DestroyWindow(other);
        }
    }
    // Only the root is hidden and reported. The children keep their WS_VISIBLE bits until their
    // entries are erased.
    if ((w->style & WS_VISIBLE) != 0) {
        w->style &= ~WS_VISIBLE;
        notify(window, kvwin::WindowEvent::hidden);
    }
    // WM_DESTROY from the window down: during it every child still exists.
    for (HWND h : tree) {
        if (IsWindow(h)) {
            SendMessageW(h, WM_DESTROY, 0, 0);
        }
    }
    notify(window, kvwin::WindowEvent::destroyed);

    Manager& m = manager();
    {
        std::lock_guard<std::mutex> guard(m.lock);
        for (HWND h : tree) {
            // Focus, capture and foreground are dropped if they point anywhere in the tree.
            // ReleaseCapture is not used, so no WM_CAPTURECHANGED is sent.
            if (m.focus == h) {
                m.focus = nullptr;
            }
            if (m.capture == h) {
                m.capture = nullptr;
            }
            if (m.foreground == h) {
                m.foreground = nullptr;
            }
        }
        if (m.active == window) {
            m.active = nullptr;
            // Activation passes to the owner when it is visible, and otherwise to no window.
            if (w->owner != nullptr) {
                auto o = m.windows.find(w->owner);
                if (o != m.windows.end() && (o->second->style & WS_VISIBLE) != 0) {
                    m.active = w->owner;
                }
            }
        }
    }
    // WM_NCDESTROY from the children up; then the handles are gone.
    for (auto it = tree.rbegin(); it != tree.rend(); ++it) {
        // Children go before parents. Each entry is erased right after its WM_NCDESTROY, so
        // handlers called later see the window already gone.
        if (IsWindow(*it)) {
            SendMessageW(*it, WM_NCDESTROY, 0, 0);
        }
        std::lock_guard<std::mutex> guard(m.lock);
        m.windows.erase(*it);
        m.top_level.erase(std::remove(m.top_level.begin(), m.top_level.end(), *it), m.top_level.end());
    }
    // Only the root needs unlinking; the descendants' child lists disappear with their Windows.
    if (w->parent != nullptr) {
        if (auto p = find_window(w->parent)) {
            p->children.erase(std::remove(p->children.begin(), p->children.end(), window), p->children.end());
        }
    }
    return TRUE;
}

// ---------------------------------------------------------------------------------------
// Messages.

LRESULT SendMessageW(HWND window, UINT message, WPARAM wparam, LPARAM lparam)
{
    auto w = checked_window(window);
    if (!w) {
        return 0;
    }
    WNDPROC proc = w->proc;
    // The call is a direct synchronous one through the window's current procedure, with no queue.
    // An unknown handle answers 0 and sets ERROR_INVALID_WINDOW_HANDLE.
    return proc != nullptr ? proc(window, message, wparam, lparam) : 0;
}

LRESULT CallWindowProcW(WNDPROC proc, HWND window, UINT message, WPARAM wparam, LPARAM lparam)
{
    return proc != nullptr ? proc(window, message, wparam, lparam) : 0;
}

LRESULT DefWindowProcW(HWND window, UINT message, WPARAM wparam, LPARAM lparam)
{
    auto w = find_window(window);
    if (!w) {
        return 0;
    }
    switch (message) {
    case WM_NCCREATE: {
        const auto* cs = reinterpret_cast<const CREATESTRUCTW*>(lparam);
        // A title given as a resource ordinal (0xFFFF, id) is not text; its class reads it.
        if (cs != nullptr && cs->lpszName != nullptr && cs->lpszName[0] != 0xFFFF) {
            w->text = cs->lpszName;
        }
        return TRUE;
    }
    case WM_SETTEXT: {
        const auto* text = reinterpret_cast<LPCWSTR>(lparam);
        // A null lParam clears the text.
        w->text = text != nullptr ? std::u16string(text) : std::u16string();
        notify(window, kvwin::WindowEvent::text_changed);
        return TRUE;
    }
    case WM_GETTEXT: {
        auto* buffer = reinterpret_cast<LPWSTR>(lparam);
        if (buffer == nullptr || wparam == 0) {
            return 0;
        }
        // The result is the number of characters copied, without the terminator. For example,
        // "Hello" with wParam 4 gives "Hel" and 3.
        const std::size_t n = std::min<std::size_t>(w->text.size(), wparam - 1);
        std::memcpy(buffer, w->text.data(), n * sizeof(char16_t));
        buffer[n] = u'\0';
        return static_cast<LRESULT>(n);
    }
    case WM_GETTEXTLENGTH: return static_cast<LRESULT>(w->text.size());
    case WM_CLOSE: DestroyWindow(window); return 0;
    case WM_SETFONT: w->font = reinterpret_cast<HFONT>(wparam); return 0;
    case WM_PAINT:
        // Only built-in classes get standard painting. A program class that passes WM_PAINT here
        // draws nothing.
        if (w->window_class->builtin) {
            paint_standard(window, reinterpret_cast<HDC>(wparam));
        }
        return 0;
    case WM_GETFONT: return reinterpret_cast<LRESULT>(w->font);
    case WM_HELP:
        // Help goes up to the parent until someone takes it.
        if ((w->style & WS_CHILD) != 0 && w->parent != nullptr) {
            return SendMessageW(w->parent, WM_HELP, wparam, lparam);
        }
        return 0;
    // Any other message answers 0 with no default behaviour.
    default: return 0;
    }
}

// ---------------------------------------------------------------------------------------
// Texts and window data.

BOOL SetWindowTextW(HWND window, LPCWSTR text)
{
    if (!checked_window(window)) {
        return FALSE;
    }
    // The text goes through WM_SETTEXT, so a replaced window procedure sees it.
    return SendMessageW(window, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(text)) != 0 ? TRUE : FALSE;
}

int GetWindowTextW(HWND window, LPWSTR buffer, int max_count)
{
    if (!checked_window(window)) {
        // For an invalid handle the buffer is still emptied when one is given.
        if (buffer != nullptr && max_count > 0) {
            buffer[0] = u'\0';
        }
        return 0;
    }
    if (buffer == nullptr || max_count <= 0) {
        return 0;
    }
    return static_cast<int>(
        SendMessageW(window, WM_GETTEXT, static_cast<WPARAM>(max_count), reinterpret_cast<LPARAM>(buffer)));
}

int GetWindowTextLengthW(HWND window)
{
    if (!checked_window(window)) {
        return 0;
    }
    return static_cast<int>(SendMessageW(window, WM_GETTEXTLENGTH, 0, 0));
}

LONG_PTR GetWindowLongPtrW(HWND window, int index)
{
    auto w = checked_window(window);
    if (!w) {
        return 0;
    }
    switch (index) {
    case GWLP_WNDPROC: return reinterpret_cast<LONG_PTR>(w->proc);
    case GWLP_HINSTANCE: return reinterpret_cast<LONG_PTR>(w->instance);
    // A child reports its parent, and any other window its owner.
    case GWLP_HWNDPARENT: return reinterpret_cast<LONG_PTR>((w->style & WS_CHILD) != 0 ? w->parent : w->owner);
    case GWLP_ID: return static_cast<LONG_PTR>(w->id);
    case GWL_STYLE: return static_cast<LONG_PTR>(w->style);
    case GWL_EXSTYLE: return static_cast<LONG_PTR>(w->ex_style);
    case GWLP_USERDATA: return w->user_data;
    default: break;
    }
    // The DWLP_ indices are answered only for dialog windows. Other windows get
    // ERROR_INVALID_INDEX.
    if (w->is_dialog) {
        switch (index) {
        case DWLP_MSGRESULT: return w->msg_result;
        case DWLP_DLGPROC: return reinterpret_cast<LONG_PTR>(w->dialog_proc);
        case DWLP_USER: return w->dialog_user;
        default: break;
        }
    }
    SetLastError(ERROR_INVALID_INDEX);
    return 0;
}

LONG_PTR SetWindowLongPtrW(HWND window, int index, LONG_PTR value)
{
    auto w = checked_window(window);
    if (!w) {
        return 0;
    }
    LONG_PTR old = 0;
    switch (index) {
    case GWLP_WNDPROC:
        old = reinterpret_cast<LONG_PTR>(w->proc);
        // SendMessageW reads w->proc on every call, so the new procedure takes over from the next
        // message.
        w->proc = reinterpret_cast<WNDPROC>(value);
        return old;
    case GWLP_HINSTANCE:
        old = reinterpret_cast<LONG_PTR>(w->instance);
        w->instance = reinterpret_cast<HINSTANCE>(value);
        return old;
    case GWLP_ID:
        old = static_cast<LONG_PTR>(w->id);
        w->id = static_cast<UINT_PTR>(value);
        return old;
    case GWL_STYLE:
        old = static_cast<LONG_PTR>(w->style);
        // The whole style is replaced. Insets are not recomputed, and toggling WS_VISIBLE here
        // sends no WM_SHOWWINDOW and no shown or hidden event.
        w->style = static_cast<DWORD>(value);
        notify(window, kvwin::WindowEvent::state_changed);
        return old;
    case GWL_EXSTYLE:
        old = static_cast<LONG_PTR>(w->ex_style);
        w->ex_style = static_cast<DWORD>(value);
        return old;
    case GWLP_USERDATA:
        old = w->user_data;
        w->user_data = value;
        return old;
    default: break;
    }
    if (w->is_dialog) {
        switch (index) {
        case DWLP_MSGRESULT:
            old = w->msg_result;
            w->msg_result = value;
            return old;
        case DWLP_DLGPROC:
            old = reinterpret_cast<LONG_PTR>(w->dialog_proc);
            w->dialog_proc = reinterpret_cast<DLGPROC>(value);
            return old;
        case DWLP_USER:
            old = w->dialog_user;
            w->dialog_user = value;
            return old;
        default: break;
        }
    }
    SetLastError(ERROR_INVALID_INDEX);
    return 0;
}

LONG GetWindowLongW(HWND window, int index)
{
    // The value is narrowed to 32 bits; pointer-sized values lose their upper half.
    return static_cast<LONG>(GetWindowLongPtrW(window, index));
}

LONG SetWindowLongW(HWND window, int index, LONG value)
{
    return static_cast<LONG>(SetWindowLongPtrW(window, index, value));
}

// ---------------------------------------------------------------------------------------
// Relations.

HWND GetParent(HWND window)
{
    auto w = checked_window(window);
    if (!w) {
        return nullptr;
    }
    if ((w->style & WS_CHILD) != 0) {
        return w->parent;
    }
    // A top-level window reports its owner only when it has WS_POPUP; an overlapped window answers
    // null.
    return (w->style & WS_POPUP) != 0 ? w->owner : nullptr;
}

HWND GetWindow(HWND window, UINT relation)
{
    auto w = checked_window(window);
    if (!w) {
        return nullptr;
    }
    if (relation == GW_OWNER) {
        // Children have no owner.
        return (w->style & WS_CHILD) != 0 ? nullptr : w->owner;
    }
    if (relation == GW_CHILD) {
        // The first child in creation order.
        return w->children.empty() ? nullptr : w->children.front();
    }
    std::vector<HWND> siblings;
    if ((w->style & WS_CHILD) != 0) {
        if (auto p = find_window(w->parent)) {
            siblings = p->children;
        }
    } else {
        // The siblings of a top-level window are all top-level windows, owned or not, in creation
        // order.
        siblings = top_level_windows_now();
    }
    if (siblings.empty()) {
        return nullptr;
    }
    const auto it = std::find(siblings.begin(), siblings.end(), window);
    switch (relation) {
    case GW_HWNDFIRST: return siblings.front();
    case GW_HWNDLAST: return siblings.back();
    // A window missing from its sibling list, or one at either end of it, gets null.
    case GW_HWNDNEXT: return (it == siblings.end() || it + 1 == siblings.end()) ? nullptr : *(it + 1);
    case GW_HWNDPREV: return (it == siblings.end() || it == siblings.begin()) ? nullptr : *(it - 1);
    default: SetLastError(ERROR_INVALID_PARAMETER); return nullptr;
    }
}

BOOL IsChild(HWND parent, HWND window)
{
    auto w = find_window(window);
    // The walk follows parent links through children only. It answers TRUE when the given parent
    // is any ancestor, and FALSE once a non-child is reached.
    while (w && (w->style & WS_CHILD) != 0) {
        if (w->parent == parent) {
            return TRUE;
        }
        w = find_window(w->parent);
    }
    return FALSE;
}

// ---------------------------------------------------------------------------------------
// Visibility and state.

namespace {

void set_style_bits(Window& w, DWORD bits, bool on)
{
    if (on) {
        w.style |= bits;
    } else {
        w.style &= ~bits;
    }
}

}  // namespace

BOOL ShowWindow(HWND window, int command)
{
    auto w = checked_window(window);
    if (!w) {
        return FALSE;
    }
    const bool was = (w->style & WS_VISIBLE) != 0;
    const bool show = command != SW_HIDE;
    if (show != was) {
        // WM_SHOWWINDOW goes out before the bit changes, so the handler still sees the old
        // visibility.
        SendMessageW(window, WM_SHOWWINDOW, show ? TRUE : FALSE, 0);
        set_style_bits(*w, WS_VISIBLE, show);
        notify(window, show ? kvwin::WindowEvent::shown : kvwin::WindowEvent::hidden);
    }
    const bool top = (w->style & WS_CHILD) == 0;
    // Any showing command other than the three no-activate ones activates a top-level window, even
    // one that was already visible.
    if (top && show && command != SW_SHOWNA && command != SW_SHOWNOACTIVATE && command != SW_SHOWMINNOACTIVE) {
        SetActiveWindow(window);
    }
    if (top && !show) {
        Manager& m = manager();
        std::lock_guard<std::mutex> guard(m.lock);
        if (m.active == window) {
            // Hiding the active window passes activation to its visible owner, or to none, and the
            // foreground follows.
            auto o = m.windows.find(w->owner);
            m.active = (o != m.windows.end() && (o->second->style & WS_VISIBLE) != 0) ? w->owner : nullptr;
        }
        if (m.foreground == window) {
            m.foreground = m.active;
        }
    }
    // The result is the visibility before the call.
    return was ? TRUE : FALSE;
}

BOOL IsWindowVisible(HWND window)
{
    // Visible only when the window and every parent up to the top are.
    auto w = find_window(window);
    // For example, a visible child inside a hidden dialog answers FALSE, and so does a child whose
    // parent no longer exists.
    while (w) {
        if ((w->style & WS_VISIBLE) == 0) {
            return FALSE;
        }
        if ((w->style & WS_CHILD) == 0) {
            return TRUE;
        }
        w = find_window(w->parent);
    }
    return FALSE;
}

BOOL EnableWindow(HWND window, BOOL enable)
{
    auto w = checked_window(window);
    if (!w) {
        return FALSE;
    }
    const bool was_disabled = (w->style & WS_DISABLED) != 0;
    // Acts only on a real change. For example, enable TRUE on a disabled window compares true with
    // true and goes on to clear WS_DISABLED.
    if (was_disabled == (enable != FALSE)) {
        set_style_bits(*w, WS_DISABLED, enable == FALSE);
        if (enable == FALSE) {
            Manager& m = manager();
            std::lock_guard<std::mutex> guard(m.lock);
            // A disabled window loses focus directly, without WM_KILLFOCUS.
            if (m.focus == window) {
                m.focus = nullptr;
            }
        }
        w->needs_paint = true;
        SendMessageW(window, WM_ENABLE, enable != FALSE ? TRUE : FALSE, 0);
        notify(window, kvwin::WindowEvent::state_changed);
    }
    // The result is whether the window was disabled before the call.
    return was_disabled ? TRUE : FALSE;
}

BOOL IsWindowEnabled(HWND window)
{
    auto w = find_window(window);
    return (w && (w->style & WS_DISABLED) == 0) ? TRUE : FALSE;
}

BOOL UpdateWindow(HWND window)
{
    if (!checked_window(window)) {
        return FALSE;
    }
    // Nothing is painted here; the backend is only told.
    notify(window, kvwin::WindowEvent::painted);
    return TRUE;
}

BOOL InvalidateRect(HWND window, const RECT*, BOOL)
{
    // A null window answers TRUE and marks nothing. The region and erase arguments are ignored,
    // and unlike invalidate no state_changed event is raised.
    if (window != nullptr && !checked_window(window)) {
        return FALSE;
    }
    if (auto w = find_window(window)) {
        w->needs_paint = true;
    }
    return TRUE;
}

// ---------------------------------------------------------------------------------------
// Rectangles.

namespace {

// Screen position of the window's client origin.
POINT client_origin(const Window& w)
{
    // A child's rectangle is relative to its parent's client origin, and the recursion adds each
    // ancestor's. For example, a top-level window at (100, 50) with insets {4, 22} has its client
    // at (104, 72). A borderless child at (10, 10) then has its client at (114, 82).
    POINT p{w.rect.left + w.insets.left, w.rect.top + w.insets.top};
    if ((w.style & WS_CHILD) != 0) {
        if (auto parent = find_window(w.parent)) {
            const POINT up = client_origin(*parent);
            p.x += up.x;
            p.y += up.y;
        }
    }
    return p;
}

}  // namespace

BOOL GetWindowRect(HWND window, RECT* rect)
{
    auto w = checked_window(window);
    if (!w || rect == nullptr) {
        return FALSE;
    }
    const POINT origin = client_origin(*w);
    // The window's own insets are subtracted back to reach its outer corner in screen coordinates.
    const LONG left = origin.x - w->insets.left;
    const LONG top = origin.y - w->insets.top;
    *rect = RECT{left, top, left + (w->rect.right - w->rect.left), top + (w->rect.bottom - w->rect.top)};
    return TRUE;
}

BOOL GetClientRect(HWND window, RECT* rect)
{
    auto w = checked_window(window);
    if (!w || rect == nullptr) {
        return FALSE;
    }
    // Insets larger than the window give 0 rather than a negative size.
    const LONG width = w->rect.right - w->rect.left - w->insets.left - w->insets.right;
    const LONG height = w->rect.bottom - w->rect.top - w->insets.top - w->insets.bottom;
    *rect = RECT{0, 0, std::max<LONG>(width, 0), std::max<LONG>(height, 0)};
    return TRUE;
}

BOOL MoveWindow(HWND window, int x, int y, int width, int height, BOOL)
{
    auto w = checked_window(window);
    if (!w) {
        return FALSE;
    }
    // The rectangle is set before WM_SIZE, so the handler's GetClientRect sees the new size. Both
    // messages are sent even when nothing changed, and the repaint flag is ignored.
    w->rect = RECT{x, y, x + std::max(width, 0), y + std::max(height, 0)};
    RECT client{};
    GetClientRect(window, &client);
    SendMessageW(window, WM_SIZE, 0, MAKELPARAM(client.right, client.bottom));
    SendMessageW(window, WM_MOVE, 0, MAKELPARAM(x, y));
    notify(window, kvwin::WindowEvent::state_changed);
    return TRUE;
}

namespace {

// Moves `point` by the window's client origin: +1 from client to screen, -1 back.
BOOL shift_by_client_origin(HWND window, POINT* point, LONG sign)
{
    auto w = checked_window(window);
    if (!w || point == nullptr) {
        return FALSE;
    }
    const POINT origin = client_origin(*w);
    // A sign of +1 adds the client origin and −1 subtracts it.
    point->x += sign * origin.x;
    point->y += sign * origin.y;
    return TRUE;
}

}  // namespace

BOOL ClientToScreen(HWND window, POINT* point)
{
    return shift_by_client_origin(window, point, 1);
}

BOOL ScreenToClient(HWND window, POINT* point)
{
    return shift_by_client_origin(window, point, -1);
}

// ---------------------------------------------------------------------------------------
// Activation and focus.

namespace {

// One of the manager's window slots (active, foreground, focus), read under its lock.
HWND manager_slot(HWND Manager::*slot)
{
    Manager& m = manager();
    std::lock_guard<std::mutex> guard(m.lock);
    return m.*slot;
}

}  // namespace

HWND GetActiveWindow()
{
    return manager_slot(&Manager::active);
}

HWND SetActiveWindow(HWND window)
{
    const HWND top = top_level_of(window);
    // A null window clears activation. An unknown handle fails without changing it. A child makes
    // its top-level ancestor active.
    if (window != nullptr && top == nullptr) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return nullptr;
    }
    Manager& m = manager();
    std::lock_guard<std::mutex> guard(m.lock);
    const HWND previous = m.active;
    // Only the slot changes; no activation messages are sent.
    m.active = top;
    return previous;
}

HWND GetForegroundWindow()
{
    return manager_slot(&Manager::foreground);
}

BOOL SetForegroundWindow(HWND window)
{
    const HWND top = top_level_of(window);
    // Fails for a null or unknown window.
    if (top == nullptr) {
        return FALSE;
    }
    Manager& m = manager();
    std::lock_guard<std::mutex> guard(m.lock);
    m.foreground = top;
    m.active = top;
    return TRUE;
}

HWND GetFocus()
{
    return manager_slot(&Manager::focus);
}

HWND GetCapture()
{
    return manager_slot(&Manager::capture);
}

HWND SetCapture(HWND window)
{
    if (window != nullptr && !checked_window(window)) {
        return nullptr;
    }
    Manager& m = manager();
    std::lock_guard<std::mutex> guard(m.lock);
    const HWND previous = m.capture;
    m.capture = window;
    return previous;
}

BOOL ReleaseCapture()
{
    HWND previous = nullptr;
    {
        Manager& m = manager();
        std::lock_guard<std::mutex> guard(m.lock);
        previous = m.capture;
        // The slot is cleared under the lock before WM_CAPTURECHANGED, so the handler already
        // reads no capture.
        m.capture = nullptr;
    }
    if (previous != nullptr && IsWindow(previous)) {
        SendMessageW(previous, WM_CAPTURECHANGED, 0, 0);
    }
    return TRUE;
}

SHORT GetKeyState(int key)
{
    Manager& m = manager();
    std::lock_guard<std::mutex> guard(m.lock);
    const bool down = (key == VK_SHIFT && m.shift) || (key == VK_CONTROL && m.control) || (key == VK_MENU && m.alt);
    // A negative value sets the high bit, which marks a key as down. Only shift, control and alt
    // are tracked; any other key reads as up.
    return down ? static_cast<SHORT>(-128) : static_cast<SHORT>(0);
}

BOOL SetWindowContextHelpId(HWND window, DWORD id)
{
    auto w = checked_window(window);
    if (!w) {
        return FALSE;
    }
    w->help_id = id;
    return TRUE;
}

DWORD GetWindowContextHelpId(HWND window)
{
    auto w = checked_window(window);
    return w ? w->help_id : 0;
}

HWND SetFocus(HWND window)
{
    if (window != nullptr && !checked_window(window)) {
        return nullptr;
    }
    HWND previous = nullptr;
    {
        Manager& m = manager();
        std::lock_guard<std::mutex> guard(m.lock);
        previous = m.focus;
        m.focus = window;
    }
    // Focusing the window that already has focus sends no messages.
    if (previous == window) {
        return previous;
    }
    if (previous != nullptr && IsWindow(previous)) {
        // The slot already holds the new window, so GetFocus inside the WM_KILLFOCUS handler
        // returns it.
        SendMessageW(previous, WM_KILLFOCUS, reinterpret_cast<WPARAM>(window), 0);
    }
    if (window != nullptr) {
        // Focusing a control also makes its top-level window active.
        SetActiveWindow(window);
        SendMessageW(window, WM_SETFOCUS, reinterpret_cast<WPARAM>(previous), 0);
    }
    return previous;
}

// ---------------------------------------------------------------------------------------
// Inspection.

namespace kvwin {

std::vector<HWND> top_level_windows()
{
    return detail::top_level_windows_now();
}

void paint_window(HWND window, HDC dc)
{
    // Paints only windows marked as needing paint, and nothing when the window is hidden.
    detail::paint_tree(window, false, dc);
}

std::optional<WindowInfo> window_info(HWND window)
{
    auto w = detail::find_window(window);
    if (!w) {
        return std::nullopt;
    }
    WindowInfo info;
    info.handle = window;
    info.class_name = w->window_class->name;
    info.text = w->text;
    info.style = w->style;
    info.ex_style = w->ex_style;
    info.rect = w->rect;
    GetClientRect(window, &info.client);
    info.id = w->id;
    info.parent = w->parent;
    info.owner = w->owner;
    info.visible = (w->style & WS_VISIBLE) != 0;
    info.enabled = (w->style & WS_DISABLED) == 0;
    info.children = w->children;
    info.is_dialog = w->is_dialog;
    info.ended = w->ended;
    info.end_result = w->end_result;
    if (same_name(w->window_class->name, PROGRESS_CLASSW)) {
        ProgressInfo p;
        // For PBM_GETRANGE, wParam TRUE asks for the low limit and FALSE for the high one.
        p.min = static_cast<int>(SendMessageW(window, PBM_GETRANGE, TRUE, 0));
        p.max = static_cast<int>(SendMessageW(window, PBM_GETRANGE, FALSE, 0));
        p.position = static_cast<int>(SendMessageW(window, PBM_GETPOS, 0, 0));
        p.step = static_cast<int>(SendMessageW(window, PBM_GETSTEP, 0, 0));
        info.progress = p;
    }
    if (same_name(w->window_class->name, WC_STATICW)) {
        info.image = reinterpret_cast<HBITMAP>(SendMessageW(window, STM_GETIMAGE, IMAGE_BITMAP, 0));
    }
    if (same_name(w->window_class->name, WC_BUTTONW)) {
        info.check = static_cast<UINT>(SendMessageW(window, BM_GETCHECK, 0, 0));
    }
    detail::describe_combo(*w, info);
    detail::describe_edit(*w, info);
    // describe_trackbar checks the class itself and leaves info unchanged for other windows.
    detail::describe_trackbar(*w, info);
    info.focused = GetFocus() == window;
    info.needs_paint = w->needs_paint;
    info.help_id = w->help_id;
    if (w->is_dialog) {
        const LRESULT def = SendMessageW(window, DM_GETDEFID, 0, 0);
        // DM_GETDEFID carries DC_HASDEFID in its high word when a default button exists. Otherwise
        // the id is reported as 0.
        info.default_id = HIWORD(def) == DC_HASDEFID ? LOWORD(def) : 0;
    }
    return info;
}

}  // namespace kvwin
