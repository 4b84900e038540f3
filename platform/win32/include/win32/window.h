// Windows: message boxes, the window manager (windows behind HWND, classes, messages,
// dialogs from templates) and the standard controls (win32/controls.h). What a person sees
// comes from the display backend (win32/display.h); no window needs a display.
//
// Windows belong to the thread that uses them, as on Windows; the manager is not meant to be
// driven from two threads at once.
#pragma once

#include "win32/resource.h"
#include "win32/types.h"

struct HMENU__;
using HMENU = HMENU__*;

#define MB_OK 0x00000000u
#define MB_OKCANCEL 0x00000001u
#define MB_ABORTRETRYIGNORE 0x00000002u
#define MB_YESNOCANCEL 0x00000003u
#define MB_YESNO 0x00000004u
#define MB_RETRYCANCEL 0x00000005u
#define MB_CANCELTRYCONTINUE 0x00000006u
#define MB_TYPEMASK 0x0000000Fu
#define MB_ICONHAND 0x00000010u
#define MB_ICONQUESTION 0x00000020u
#define MB_ICONEXCLAMATION 0x00000030u
#define MB_ICONASTERISK 0x00000040u
#define MB_ICONERROR MB_ICONHAND
#define MB_ICONSTOP MB_ICONHAND
#define MB_ICONWARNING MB_ICONEXCLAMATION
#define MB_ICONINFORMATION MB_ICONASTERISK
#define MB_ICONMASK 0x000000F0u
#define MB_DEFBUTTON1 0x00000000u
#define MB_DEFBUTTON2 0x00000100u
#define MB_DEFBUTTON3 0x00000200u
#define MB_DEFBUTTON4 0x00000300u
#define MB_DEFMASK 0x00000F00u
#define MB_APPLMODAL 0x00000000u
#define MB_SYSTEMMODAL 0x00001000u
#define MB_TASKMODAL 0x00002000u
#define MB_HELP 0x00004000u
#define MB_SETFOREGROUND 0x00010000u
#define MB_TOPMOST 0x00040000u

#define IDOK 1
#define IDCANCEL 2
#define IDABORT 3
#define IDRETRY 4
#define IDIGNORE 5
#define IDYES 6
#define IDNO 7
#define IDCLOSE 8
#define IDHELP 9
#define IDTRYAGAIN 10
#define IDCONTINUE 11

// Shows a message box through the current display backend and answers the button chosen.
// A null caption shows "Error". 0 for an invalid style (ERROR_INVALID_PARAMETER).
KV_API int MessageBoxW(HWND owner, LPCWSTR text, LPCWSTR caption, UINT type);

// ---------------------------------------------------------------------------------------
// Window styles.
#define WS_OVERLAPPED 0x00000000u
#define WS_POPUP 0x80000000u
#define WS_CHILD 0x40000000u
#define WS_MINIMIZE 0x20000000u
#define WS_VISIBLE 0x10000000u
#define WS_DISABLED 0x08000000u
#define WS_CLIPSIBLINGS 0x04000000u
#define WS_CLIPCHILDREN 0x02000000u
#define WS_MAXIMIZE 0x01000000u
#define WS_CAPTION 0x00C00000u
#define WS_BORDER 0x00800000u
#define WS_DLGFRAME 0x00400000u
#define WS_VSCROLL 0x00200000u
#define WS_HSCROLL 0x00100000u
#define WS_SYSMENU 0x00080000u
#define WS_THICKFRAME 0x00040000u
#define WS_GROUP 0x00020000u
#define WS_TABSTOP 0x00010000u

#define WS_EX_DLGMODALFRAME 0x00000001u
#define WS_EX_NOPARENTNOTIFY 0x00000004u
#define WS_EX_TOPMOST 0x00000008u
#define WS_EX_CLIENTEDGE 0x00000200u
#define WS_EX_STATICEDGE 0x00020000u

// Dialog template styles.
#define DS_ABSALIGN 0x0001u
#define DS_SYSMODAL 0x0002u
#define DS_3DLOOK 0x0004u
#define DS_FIXEDSYS 0x0008u
#define DS_NOFAILCREATE 0x0010u
#define DS_LOCALEDIT 0x0020u
#define DS_SETFONT 0x0040u
#define DS_MODALFRAME 0x0080u
#define DS_NOIDLEMSG 0x0100u
#define DS_SETFOREGROUND 0x0200u
#define DS_CONTROL 0x0400u
#define DS_CENTER 0x0800u
#define DS_CENTERMOUSE 0x1000u
#define DS_CONTEXTHELP 0x2000u

// Messages.
#define WM_NULL 0x0000u
#define WM_CREATE 0x0001u
#define WM_DESTROY 0x0002u
#define WM_MOVE 0x0003u
#define WM_SIZE 0x0005u
#define WM_ACTIVATE 0x0006u
#define WM_SETFOCUS 0x0007u
#define WM_KILLFOCUS 0x0008u
#define WM_ENABLE 0x000Au
#define WM_SETTEXT 0x000Cu
#define WM_GETTEXT 0x000Du
#define WM_GETTEXTLENGTH 0x000Eu
#define WM_PAINT 0x000Fu
#define WM_CLOSE 0x0010u
#define WM_SHOWWINDOW 0x0018u
#define WM_SETFONT 0x0030u
#define WM_GETFONT 0x0031u
#define WM_DRAWITEM 0x002Bu
#define WM_MEASUREITEM 0x002Cu
#define WM_NOTIFY 0x004Eu
#define WM_NCCREATE 0x0081u
#define WM_NCDESTROY 0x0082u
#define WM_KEYDOWN 0x0100u
#define WM_CHAR 0x0102u
#define WM_INITDIALOG 0x0110u
#define WM_COMMAND 0x0111u
#define WM_HSCROLL 0x0114u
#define WM_VSCROLL 0x0115u
#define WM_CTLCOLORDLG 0x0136u
#define WM_CTLCOLORSTATIC 0x0138u
#define WM_LBUTTONDOWN 0x0201u
#define WM_LBUTTONUP 0x0202u
#define WM_USER 0x0400u
#define WM_SETREDRAW 0x000Bu
#define WM_ERASEBKGND 0x0014u
#define WM_CANCELMODE 0x001Fu
#define WM_NEXTDLGCTL 0x0028u
#define WM_HELP 0x0053u
#define WM_CONTEXTMENU 0x007Bu
#define WM_GETDLGCODE 0x0087u
#define WM_KEYUP 0x0101u
#define WM_SYSKEYDOWN 0x0104u
#define WM_SYSKEYUP 0x0105u
#define WM_CTLCOLOREDIT 0x0133u
#define WM_CTLCOLORLISTBOX 0x0134u
#define WM_CTLCOLORBTN 0x0135u
#define WM_MOUSEMOVE 0x0200u
#define WM_CAPTURECHANGED 0x0215u

// Virtual keys (WM_KEYDOWN wParam).
#define VK_BACK 0x08
#define VK_TAB 0x09
#define VK_RETURN 0x0D
#define VK_SHIFT 0x10
#define VK_CONTROL 0x11
#define VK_MENU 0x12
#define VK_ESCAPE 0x1B
#define VK_SPACE 0x20
#define VK_PRIOR 0x21
#define VK_NEXT 0x22
#define VK_END 0x23
#define VK_HOME 0x24
#define VK_LEFT 0x25
#define VK_UP 0x26
#define VK_RIGHT 0x27
#define VK_DOWN 0x28
#define VK_INSERT 0x2D
#define VK_DELETE 0x2E
#define VK_F1 0x70
#define VK_F4 0x73
// Modifier state of a key given to a window (GetKeyState): negative while held.
KV_API SHORT GetKeyState(int key);

// WM_GETDLGCODE answers: which keys a control takes for itself in a dialog.
#define DLGC_WANTARROWS 0x0001u
#define DLGC_WANTTAB 0x0002u
#define DLGC_WANTALLKEYS 0x0004u
#define DLGC_WANTMESSAGE 0x0004u
#define DLGC_HASSETSEL 0x0008u
#define DLGC_DEFPUSHBUTTON 0x0010u
#define DLGC_UNDEFPUSHBUTTON 0x0020u
#define DLGC_RADIOBUTTON 0x0040u
#define DLGC_WANTCHARS 0x0080u
#define DLGC_STATIC 0x0100u
#define DLGC_BUTTON 0x2000u

// Dialog messages: the default push button.
#define DM_GETDEFID (WM_USER + 0)
#define DM_SETDEFID (WM_USER + 1)
#define DC_HASDEFID 0x534B

struct RECT {
    LONG left;
    LONG top;
    LONG right;
    LONG bottom;
};
using LPRECT = RECT*;
using LPCRECT = const RECT*;
struct POINT {
    LONG x;
    LONG y;
};

// Notification header of WM_NOTIFY (lParam); wParam is the control id.
struct NMHDR {
    HWND hwndFrom;
    UINT_PTR idFrom;
    UINT code;
};
using LPNMHDR = NMHDR*;

// WM_HELP (lParam): the control (or window) that had the focus when F1 was pressed.
#define HELPINFO_WINDOW 0x0001
#define HELPINFO_MENUITEM 0x0002
struct HELPINFO {
    UINT cbSize;
    int iContextType;
    int iCtrlId;
    HANDLE hItemHandle;
    DWORD_PTR dwContextId;  // the window's help context id (SetWindowContextHelpId)
    POINT MousePos;
};
using LPHELPINFO = HELPINFO*;

// Owner-drawn controls: WM_MEASUREITEM and WM_DRAWITEM to the parent.
#define ODT_MENU 1
#define ODT_LISTBOX 2
#define ODT_COMBOBOX 3
#define ODT_BUTTON 4
#define ODT_STATIC 5
#define ODA_DRAWENTIRE 0x0001u
#define ODA_SELECT 0x0002u
#define ODA_FOCUS 0x0004u
#define ODS_SELECTED 0x0001u
#define ODS_GRAYED 0x0002u
#define ODS_DISABLED 0x0004u
#define ODS_CHECKED 0x0008u
#define ODS_FOCUS 0x0010u
#define ODS_DEFAULT 0x0020u
#define ODS_COMBOBOXEDIT 0x1000u
struct MEASUREITEMSTRUCT {
    UINT CtlType;
    UINT CtlID;
    UINT itemID;
    UINT itemWidth;
    UINT itemHeight;
    ULONG_PTR itemData;
};
using LPMEASUREITEMSTRUCT = MEASUREITEMSTRUCT*;
struct DRAWITEMSTRUCT {
    UINT CtlType;
    UINT CtlID;
    UINT itemID;  // (UINT)-1: no entry to draw (an empty list, or no selection)
    UINT itemAction;
    UINT itemState;
    HWND hwndItem;
    HDC hDC;
    RECT rcItem;
    ULONG_PTR itemData;
};
using LPDRAWITEMSTRUCT = DRAWITEMSTRUCT*;

// ShowWindow commands.
#define SW_HIDE 0
#define SW_SHOWNORMAL 1
#define SW_NORMAL 1
#define SW_SHOWMINIMIZED 2
#define SW_SHOWMAXIMIZED 3
#define SW_SHOWNOACTIVATE 4
#define SW_SHOW 5
#define SW_MINIMIZE 6
#define SW_SHOWMINNOACTIVE 7
#define SW_SHOWNA 8
#define SW_RESTORE 9
#define SW_SHOWDEFAULT 10

// Window data offsets (GetWindowLongPtrW / SetWindowLongPtrW).
#define GWLP_WNDPROC (-4)
#define GWLP_HINSTANCE (-6)
#define GWLP_HWNDPARENT (-8)
#define GWLP_ID (-12)
#define GWL_STYLE (-16)
#define GWL_EXSTYLE (-20)
#define GWLP_USERDATA (-21)
// Dialog window data (non-negative offsets of the dialog's window data).
#define DWLP_MSGRESULT 0
#define DWLP_DLGPROC 8
#define DWLP_USER 16

// GetWindow relations.
#define GW_HWNDFIRST 0
#define GW_HWNDLAST 1
#define GW_HWNDNEXT 2
#define GW_HWNDPREV 3
#define GW_OWNER 4
#define GW_CHILD 5

#define ERROR_CONTROL_ID_NOT_FOUND 1421L
#define ERROR_CANNOT_FIND_WND_CLASS 1407L
#define ERROR_CLASS_ALREADY_EXISTS 1410L
#define ERROR_TLW_WITH_WSCHILD 1406L
#define ERROR_WINDOW_OF_OTHER_THREAD 1408L
#define ERROR_INVALID_WINDOW_HANDLE 1400L

using WNDPROC = LRESULT (*)(HWND, UINT, WPARAM, LPARAM);
using DLGPROC = INT_PTR (*)(HWND, UINT, WPARAM, LPARAM);

struct CREATESTRUCTW {
    LPVOID lpCreateParams;
    HINSTANCE hInstance;
    HMENU hMenu;
    HWND hwndParent;
    int cy;
    int cx;
    int y;
    int x;
    LONG style;
    LPCWSTR lpszName;
    LPCWSTR lpszClass;
    DWORD dwExStyle;
};

struct WNDCLASSW {
    UINT style;
    WNDPROC lpfnWndProc;
    int cbClsExtra;
    int cbWndExtra;
    HINSTANCE hInstance;
    HICON hIcon;
    HANDLE hCursor;
    HBRUSH hbrBackground;
    LPCWSTR lpszMenuName;
    LPCWSTR lpszClassName;
};

// Classes. A class registered by the program is found before the built-in classes; names
// compare without regard to case. Answers an atom (non-zero) or 0.
KV_API WORD RegisterClassW(const WNDCLASSW* wc);
KV_API BOOL UnregisterClassW(LPCWSTR name, HINSTANCE instance);
KV_API BOOL GetClassInfoW(HINSTANCE instance, LPCWSTR name, WNDCLASSW* wc);
KV_API int GetClassNameW(HWND window, LPWSTR buffer, int max_count);

// Creates a window of a class: WM_NCCREATE, WM_CREATE (a -1 answer destroys it and the call
// answers null), then, with WS_VISIBLE, shows it. Child windows (WS_CHILD) need a parent and
// take the menu argument as their control id; their rectangle is in the parent's client
// coordinates.
KV_API HWND CreateWindowExW(DWORD ex_style, LPCWSTR class_name, LPCWSTR window_name, DWORD style, int x, int y,
                            int width, int height, HWND parent, HMENU menu, HINSTANCE instance, LPVOID param);
// Owned windows first, then WM_DESTROY to the window and to its children (the children
// still exist), then WM_NCDESTROY from the children up; the handles are invalid afterwards.
KV_API BOOL DestroyWindow(HWND window);
KV_API BOOL IsWindow(HWND window);

// Synchronous dispatch to the window's procedure; 0 and ERROR_INVALID_WINDOW_HANDLE for a
// handle that is not a window.
KV_API LRESULT SendMessageW(HWND window, UINT message, WPARAM wparam, LPARAM lparam);
KV_API LRESULT CallWindowProcW(WNDPROC proc, HWND window, UINT message, WPARAM wparam, LPARAM lparam);
// Default handling: texts (WM_SETTEXT, WM_GETTEXT, WM_GETTEXTLENGTH), WM_CLOSE destroys the
// window, WM_SETFONT/WM_GETFONT keep the font; everything else answers 0.
KV_API LRESULT DefWindowProcW(HWND window, UINT message, WPARAM wparam, LPARAM lparam);

KV_API BOOL SetWindowTextW(HWND window, LPCWSTR text);
// Copies at most max_count - 1 characters and a terminator; answers the count copied.
KV_API int GetWindowTextW(HWND window, LPWSTR buffer, int max_count);
KV_API int GetWindowTextLengthW(HWND window);

KV_API LONG_PTR GetWindowLongPtrW(HWND window, int index);
KV_API LONG_PTR SetWindowLongPtrW(HWND window, int index, LONG_PTR value);
KV_API LONG GetWindowLongW(HWND window, int index);
KV_API LONG SetWindowLongW(HWND window, int index, LONG value);

KV_API HWND GetParent(HWND window);
KV_API HWND GetWindow(HWND window, UINT relation);
KV_API BOOL IsChild(HWND parent, HWND window);

// Answers whether the window was visible before.
KV_API BOOL ShowWindow(HWND window, int command);
KV_API BOOL IsWindowVisible(HWND window);
// Answers whether the window was disabled before.
KV_API BOOL EnableWindow(HWND window, BOOL enable);
KV_API BOOL IsWindowEnabled(HWND window);
// Asks the display backend to show the window's current state.
KV_API BOOL UpdateWindow(HWND window);
KV_API BOOL InvalidateRect(HWND window, const RECT* rect, BOOL erase);

// Rectangles: the window rectangle in screen pixels; the client rectangle from (0, 0).
KV_API BOOL GetWindowRect(HWND window, RECT* rect);
KV_API BOOL GetClientRect(HWND window, RECT* rect);
// x, y in the parent's client coordinates for a child, in screen pixels otherwise.
KV_API BOOL MoveWindow(HWND window, int x, int y, int width, int height, BOOL repaint);
KV_API BOOL ClientToScreen(HWND window, POINT* point);
KV_API BOOL ScreenToClient(HWND window, POINT* point);

KV_API HWND GetActiveWindow();
KV_API HWND SetActiveWindow(HWND window);
KV_API HWND GetForegroundWindow();
KV_API BOOL SetForegroundWindow(HWND window);
KV_API HWND GetFocus();
KV_API HWND SetFocus(HWND window);
// The window that receives the mouse until it releases it; ReleaseCapture sends it
// WM_CAPTURECHANGED.
KV_API HWND GetCapture();
KV_API HWND SetCapture(HWND window);
KV_API BOOL ReleaseCapture();
// The help context id of a window (a dialog control takes its template's help id), carried
// by WM_HELP.
KV_API BOOL SetWindowContextHelpId(HWND window, DWORD id);
KV_API DWORD GetWindowContextHelpId(HWND window);

// A message as a message loop hands it on (IsDialogMessageW).
struct MSG {
    HWND hwnd;
    UINT message;
    WPARAM wParam;
    LPARAM lParam;
    DWORD time;
    POINT pt;
};
using LPMSG = MSG*;

// ---------------------------------------------------------------------------------------
// Dialogs.
// A modeless dialog from a template resource of a module (RT_DIALOG): the dialog window
// with the procedure, its controls in template order with their rectangles converted from
// dialog units with the template's font, WM_SETFONT, WM_INITDIALOG with the parameter
// (wParam: the first control with WS_TABSTOP; a TRUE answer gives it the focus), then
// WS_VISIBLE shows and activates it and DS_SETFOREGROUND brings it to the foreground.
// Null when the template is missing or malformed (ERROR_RESOURCE_NAME_NOT_FOUND and the like).
KV_API HWND CreateDialogParamW(HINSTANCE instance, LPCWSTR template_name, HWND owner, DLGPROC proc, LPARAM param);
KV_API HWND CreateDialogIndirectParamW(HINSTANCE instance, LPCDLGTEMPLATEW dialog_template, HWND owner, DLGPROC proc,
                                       LPARAM param);
// A modal dialog: the owner is disabled, the dialog is made as CreateDialogParamW makes it
// and shown, then the display backend gives it input until EndDialog; a backend with no more
// input closes it (WM_CLOSE, which a dialog turns into IDCANCEL; a dialog that stays open is
// ended with IDCANCEL). The dialog is destroyed, the owner enabled again, and the EndDialog
// result answered; -1 when the dialog cannot be made.
KV_API INT_PTR DialogBoxParamW(HINSTANCE instance, LPCWSTR template_name, HWND owner, DLGPROC proc, LPARAM param);
KV_API INT_PTR DialogBoxIndirectParamW(HINSTANCE instance, LPCDLGTEMPLATEW dialog_template, HWND owner, DLGPROC proc,
                                       LPARAM param);
// Marks the dialog as ended with the result and hides it; a modeless dialog stays a window
// until DestroyWindow.
KV_API BOOL EndDialog(HWND dialog, INT_PTR result);
// The dialog's default procedure: the dialog procedure first, then the default handling
// (WM_CLOSE sends WM_COMMAND IDCANCEL).
KV_API LRESULT DefDlgProcW(HWND dialog, UINT message, WPARAM wparam, LPARAM lparam);
KV_API HWND GetDlgItem(HWND dialog, int id);
KV_API int GetDlgCtrlID(HWND window);
KV_API BOOL SetDlgItemTextW(HWND dialog, int id, LPCWSTR text);
KV_API UINT GetDlgItemTextW(HWND dialog, int id, LPWSTR buffer, int max_count);
KV_API LRESULT SendDlgItemMessageW(HWND dialog, int id, UINT message, WPARAM wparam, LPARAM lparam);
// Check boxes and radio buttons of a dialog (BM_SETCHECK, BM_GETCHECK). CheckRadioButton
// checks one button of the id range and clears the others.
KV_API BOOL CheckDlgButton(HWND dialog, int id, UINT check);
KV_API UINT IsDlgButtonChecked(HWND dialog, int id);
KV_API BOOL CheckRadioButton(HWND dialog, int first_id, int last_id, int check_id);
// A control's text as a decimal number: SetDlgItemInt writes it (signed: with a minus sign
// when negative); GetDlgItemInt reads leading blanks, an optional minus sign (signed only)
// and digits up to the end, and sets *translated FALSE (answering 0) for anything else or
// a value out of range.
KV_API BOOL SetDlgItemInt(HWND dialog, int id, UINT value, BOOL is_signed);
KV_API UINT GetDlgItemInt(HWND dialog, int id, BOOL* translated, BOOL is_signed);
// Keyboard navigation: the next (or previous) visible, enabled WS_TABSTOP control after the
// control, wrapping; the next (or previous) control of the control's WS_GROUP group.
KV_API HWND GetNextDlgTabItem(HWND dialog, HWND control, BOOL previous);
KV_API HWND GetNextDlgGroupItem(HWND dialog, HWND control, BOOL previous);
// The dialog's keyboard interface for a message meant for the dialog or one of its
// controls: Tab and Shift+Tab move the focus along the tab stops, arrows inside a group
// (an automatic radio button is clicked), Enter presses the focused push button or the
// default button (DM_GETDEFID; IDOK without one), Escape presses IDCANCEL, F1 sends WM_HELP;
// other keys and characters go to the focused control, as do the keys its WM_GETDLGCODE
// asks for. TRUE when the message was for the dialog (and so handled).
KV_API BOOL IsDialogMessageW(HWND dialog, LPMSG message);
// Dialog units to pixels with the dialog's font.
KV_API BOOL MapDialogRect(HWND dialog, RECT* rect);
// The base units of the system font: LOWORD horizontal, HIWORD vertical.
KV_API LONG GetDialogBaseUnits();

#include "win32/controls.h"
#include "win32/gdi.h"
