// What the window manager's sources share: the window objects behind HWND, the class
// registry and the hooks to the display backend.
#pragma once

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "win32/display.h"
#include "win32/window.h"

namespace kvwin::detail {

// The class's own state of a window (progress bar range, button check, ...).
struct ControlState {
    virtual ~ControlState();
};

struct WindowClass {
    std::u16string name;
    WNDPROC proc = nullptr;
    UINT style = 0;
    HINSTANCE instance = nullptr;
    HBRUSH background = nullptr;
    bool builtin = false;
    WORD atom = 0;
};

// The font of a dialog: face, size and the dialog base units it gives.
struct FontInfo {
    std::u16string face;
    int point_size = 0;
    int base_x = 0;  // average character width, pixels
    int base_y = 0;  // character height, pixels
};

struct Window {
    HWND handle = nullptr;
    std::shared_ptr<const WindowClass> window_class;
    WNDPROC proc = nullptr;
    HINSTANCE instance = nullptr;
    DWORD style = 0;
    DWORD ex_style = 0;
    std::u16string text;
    RECT rect{};    // window rectangle: the parent's client coordinates for a child, else screen
    RECT insets{};  // frame and caption around the client area (left, top, right, bottom)
    HWND parent = nullptr;
    HWND owner = nullptr;
    UINT_PTR id = 0;
    LONG_PTR user_data = 0;
    std::vector<HWND> children;  // in creation order (the tab order of a dialog)
    std::unique_ptr<ControlState> state;
    HFONT font = nullptr;
    bool destroying = false;
    bool needs_paint = true;  // changed since the last paint step (paint_window)
    DWORD help_id = 0;        // help context id (WM_HELP)

    // Dialogs.
    bool is_dialog = false;
    DLGPROC dialog_proc = nullptr;
    LONG_PTR msg_result = 0;
    LONG_PTR dialog_user = 0;
    bool modal = false;  // run by DialogBoxParamW
    bool ended = false;
    INT_PTR end_result = 0;
    FontInfo dialog_font;
    int default_id = 0;  // DM_SETDEFID; 0: the first BS_DEFPUSHBUTTON control
};

// The window behind a handle; null when the handle is not a window.
std::shared_ptr<Window> find_window(HWND handle);
// Same, for a handle that must be a window: sets ERROR_INVALID_WINDOW_HANDLE otherwise.
std::shared_ptr<Window> checked_window(HWND handle);

// The state of the class, made on first use.
template <typename State>
State& control_state(Window& w)
{
    if (!w.state) {
        w.state = std::make_unique<State>();
    }
    auto* s = dynamic_cast<State*>(w.state.get());
    if (s == nullptr) {
        w.state = std::make_unique<State>();
        s = static_cast<State*>(w.state.get());
    }
    return *s;
}

// Built-in classes register themselves through this (called once, at first use).
void register_builtin_class(const std::u16string& name, WNDPROC proc, UINT style = 0);
// The procedures of the built-in classes (controls.cpp, progress.cpp, dialog.cpp).
LRESULT static_proc(HWND, UINT, WPARAM, LPARAM);
LRESULT button_proc(HWND, UINT, WPARAM, LPARAM);
LRESULT progress_proc(HWND, UINT, WPARAM, LPARAM);
LRESULT dialog_class_proc(HWND, UINT, WPARAM, LPARAM);
LRESULT combo_proc(HWND, UINT, WPARAM, LPARAM);     // combo.cpp
LRESULT edit_proc(HWND, UINT, WPARAM, LPARAM);      // edit.cpp
LRESULT trackbar_proc(HWND, UINT, WPARAM, LPARAM);  // trackbar.cpp

// Controls tell their parent: WM_COMMAND with the notification code in HIWORD, or WM_NOTIFY
// with an NMHDR (or a structure that starts with one). Both answer what the parent answered.
LRESULT notify_command(HWND control, int code);
LRESULT notify_parent(HWND control, NMHDR& header, UINT code);
// Marks a window as changed: the next paint step paints it (and tells the backend).
void invalidate(HWND window);
// Paints one window (not its children): its class's WM_PAINT, on its own client DC when dc
// is null.
void paint_one(HWND window, HDC dc);
// The paint step of a tree (paint_window). everything: the whole tree now, the root also when
// it is hidden (a picture of it).
void paint_tree(HWND window, bool everything, HDC dc = nullptr);
// Whether the class of a window is the built-in class of that name.
bool is_class(const Window& w, const char16_t* name);
// The class state of the newer controls in a window's description (combo.cpp, edit.cpp,
// trackbar.cpp each fill their own part, for a window of their class).
void describe_combo(Window& w, WindowInfo& info);
void describe_edit(Window& w, WindowInfo& info);
void describe_trackbar(Window& w, WindowInfo& info);
// A person's choice of an entry in an open drop-down list (the list closes); false when
// the list is not open or has no such entry.
bool combo_choose(HWND combo, int index);
// Where a trackbar shows a position (client coordinates of the thumb's centre).
POINT trackbar_point(HWND trackbar, int position);
// Modifier keys held while an input event is given (GetKeyState).
void set_modifiers(bool shift, bool control, bool alt);

// Tells the display backend what changed on a window (it looks at the window itself).
void notify(HWND window, WindowEvent event);

// Fonts made for dialogs (handles that WM_SETFONT carries).
HFONT make_font(const FontInfo& font);
const FontInfo* find_font(HFONT font);
FontInfo system_font();
FontInfo dialog_font(const std::u16string& face, int point_size);

// The caption, then the texts and (with_bars) the progress bars of a window from top to
// bottom; has_bar tells whether it has a visible progress bar.
std::string progress_summary(HWND window, int width, bool with_bars, bool& has_bar);
std::vector<HWND> top_level_windows_now();

}  // namespace kvwin::detail
