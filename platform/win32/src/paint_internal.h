// What the controls share to draw themselves in the paint step: the window DC they are given,
// the classic grey look's edges in system colours, and owner drawing by the parent.
#pragma once

#include <string>

#include "win32/controls.h"
#include "win32/gdi.h"
#include "win32/window.h"

namespace kvwin::detail {

// A window's DC (GetDC or GetWindowDC), released when it goes out of scope.
class WindowDc {
public:
    WindowDc(HWND window, bool whole) : window_(window), dc_(whole ? GetWindowDC(window) : GetDC(window)) {}
    ~WindowDc()
    {
        if (dc_ != nullptr) {
            ReleaseDC(window_, dc_);
        }
    }
    WindowDc(const WindowDc&) = delete;
    WindowDc& operator=(const WindowDc&) = delete;
    HDC get() const { return dc_; }

private:
    HWND window_;
    HDC dc_;
};

// The paint step's parts around a window's WM_PAINT (render.cpp): the frame and caption of a
// top-level window or the border of a child, the class background under the client area, and
// the font the window draws its text with (its own, else its dialog's).
bool has_nonclient(HWND window);
void paint_nonclient(HWND window, HDC window_dc);
void erase_background(HWND window, HDC dc);
void select_window_font(HWND window, HDC dc);
// The look of the built-in statics, buttons and progress bars (DefWindowProcW's WM_PAINT).
void paint_standard(HWND window, HDC dc);

// Sends WM_DRAWITEM to the control's parent.
void owner_draw(HWND control, DRAWITEMSTRUCT& item);

namespace paint {

RECT inset(const RECT& r, int d);
void fill(HDC dc, const RECT& r, int sys_color);
// A one-pixel border in two colours: top and left, bottom and right.
void border(HDC dc, const RECT& r, int top_left, int bottom_right);
// Two-pixel edges: raised (buttons, the thumb, the frame) and sunken (fields, the channel).
void raised(HDC dc, const RECT& r);
void sunken(HDC dc, const RECT& r);
// Text in a rectangle, transparent; a disabled control's text is greyed (etched on the face).
void text(HDC dc, const std::u16string& s, RECT r, UINT format, bool enabled, int sys_color = COLOR_BTNTEXT);
// A small filled triangle pointing down, centred in the box (a drop-down button's arrow).
void down_arrow(HDC dc, const RECT& box, int sys_color);
int text_height(HDC dc);
int text_width(HDC dc, const std::u16string& s);

}  // namespace paint

}  // namespace kvwin::detail
