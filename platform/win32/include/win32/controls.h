// The standard controls of the window manager: static, button and the progress bar of the
// common controls. Combo box, edit and trackbar add their classes beside these.
#pragma once

#include "win32/types.h"

// Predefined class names.
#define WC_DIALOG u"#32770"
#define WC_STATICW u"Static"
#define WC_BUTTONW u"Button"
#define PROGRESS_CLASSW u"msctls_progress32"

// Static control styles and messages.
#define SS_LEFT 0x0000u
#define SS_CENTER 0x0001u
#define SS_RIGHT 0x0002u
#define SS_ICON 0x0003u
#define SS_BLACKRECT 0x0004u
#define SS_GRAYRECT 0x0005u
#define SS_WHITERECT 0x0006u
#define SS_BLACKFRAME 0x0007u
#define SS_SIMPLE 0x000Bu
#define SS_LEFTNOWORDWRAP 0x000Cu
#define SS_OWNERDRAW 0x000Du
#define SS_BITMAP 0x000Eu
#define SS_TYPEMASK 0x001Fu
#define SS_REALSIZECONTROL 0x0040u
#define SS_NOPREFIX 0x0080u
#define SS_NOTIFY 0x0100u
#define SS_CENTERIMAGE 0x0200u
#define SS_RIGHTJUST 0x0400u
#define SS_REALSIZEIMAGE 0x0800u
#define SS_SUNKEN 0x1000u

#define STM_SETICON 0x0170u
#define STM_GETICON 0x0171u
#define STM_SETIMAGE 0x0172u
#define STM_GETIMAGE 0x0173u
#define IMAGE_BITMAP 0
#define IMAGE_ICON 1

// Button styles, messages and notifications.
#define BS_PUSHBUTTON 0x0000u
#define BS_DEFPUSHBUTTON 0x0001u
#define BS_CHECKBOX 0x0002u
#define BS_AUTOCHECKBOX 0x0003u
#define BS_RADIOBUTTON 0x0004u
#define BS_3STATE 0x0005u
#define BS_AUTO3STATE 0x0006u
#define BS_GROUPBOX 0x0007u
#define BS_AUTORADIOBUTTON 0x0009u
#define BS_OWNERDRAW 0x000Bu
#define BS_TYPEMASK 0x000Fu

#define BM_GETCHECK 0x00F0u
#define BM_SETCHECK 0x00F1u
#define BM_GETSTATE 0x00F2u
#define BM_SETSTATE 0x00F3u
#define BM_CLICK 0x00F5u
#define BST_UNCHECKED 0x0000u
#define BST_CHECKED 0x0001u
#define BST_INDETERMINATE 0x0002u
#define BST_PUSHED 0x0004u
#define BST_FOCUS 0x0008u
#define BN_CLICKED 0

// Progress bar styles and messages. The range defaults to 0..100, the step to 10.
#define PBS_SMOOTH 0x01u
#define PBS_VERTICAL 0x04u
#define PBS_MARQUEE 0x08u

// lParam: LOWORD minimum, HIWORD maximum (unsigned 16 bits). Answers the previous range in
// the same form (each limit cut to 16 bits), or 0 when the maximum is below the minimum.
#define PBM_SETRANGE (WM_USER + 1)
// wParam: the new position, kept within the range. Answers the previous position.
#define PBM_SETPOS (WM_USER + 2)
// wParam: added to the position, kept within the range. Answers the previous position.
#define PBM_DELTAPOS (WM_USER + 3)
// wParam: the new step. Answers the previous step.
#define PBM_SETSTEP (WM_USER + 4)
// Adds the step. Past the maximum (or below the minimum, for a negative step) the position
// starts over from the other end: min + (position - min) modulo the range's width. Answers
// the previous position.
#define PBM_STEPIT (WM_USER + 5)
// wParam minimum, lParam maximum (32 bits). Answers the previous range as PBM_SETRANGE does.
#define PBM_SETRANGE32 (WM_USER + 6)
// wParam TRUE answers the minimum, FALSE the maximum; lParam, when set, a PBRANGE to fill.
#define PBM_GETRANGE (WM_USER + 7)
#define PBM_GETPOS (WM_USER + 8)
#define PBM_SETBARCOLOR (WM_USER + 9)
#define PBM_GETSTEP (WM_USER + 13)

struct PBRANGE {
  int iLow;
  int iHigh;
};
