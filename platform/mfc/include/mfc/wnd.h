// CWnd: the framework's object for a window, and the message-map entries of windows.
//
// A CWnd is attached to at most one window and a window to at most one permanent CWnd (the
// permanent map). FromHandle on a window without one makes a temporary CWnd that the
// framework deletes when the outermost message it is dispatching returns (the framework's
// idle clean-up; there is no message queue here). A window whose procedure the framework has
// replaced (SubclassWindow, a CDialog's own window) routes its messages through
// WindowProc → OnWndMsg → the message map, and what the map does not handle reaches the
// window's previous procedure. Each message runs in the module state the object was tied in,
// so a library's windows find their library's resources whoever sends them a message.
#pragma once

#include <windows.h>

#include "mfc/cmdtarget.h"
#include "mfc/cstring.h"
#include "mfc/module_state.h"

// Literal text as the framework's Unicode build spells it.
#ifndef _T
#define _T(x) u##x
#endif

// Records of messages that the controls send (their layouts come with the controls).
struct NMHDR;
struct HELPINFO;
struct DRAWITEMSTRUCT;
struct MEASUREITEMSTRUCT;
using LPDRAWITEMSTRUCT = DRAWITEMSTRUCT*;
using LPMEASUREITEMSTRUCT = MEASUREITEMSTRUCT*;
using LPHELPINFO = HELPINFO*;
using CREATESTRUCT = CREATESTRUCTW;

#ifndef WM_HELP
#define WM_HELP 0x0053u
#endif

class CDC;
class CPalette;
class CWnd;
class CDataExchange;
class CScrollBar;
struct CCreateContext;

// How a message-map entry's handler is called.
enum AfxSig : UINT_PTR {
    AfxSig_end = 0,
    AfxSigCmd_v,         // void (), WM_COMMAND
    AfxSigNotify_v,      // void (NMHDR*, LRESULT*), WM_NOTIFY
    AfxSig_bHELPINFO,    // BOOL (HELPINFO*)
    AfxSig_vwwW,         // void (UINT nSBCode, UINT nPos, CScrollBar*), WM_HSCROLL / WM_VSCROLL
    AfxSig_vOWNER,       // void (int nIDCtl, LPDRAWITEMSTRUCT)
    AfxSig_vMEASUREITEM  // void (int nIDCtl, LPMEASUREITEMSTRUCT)
};

#define CN_COMMAND 0

// Converts between the handler types of a message map. A handler is stored as AFX_PMSG and
// called only through its own type again, which is what makes the conversion sound.
template <typename To, typename From>
To AfxHandlerCast(From handler)
{
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wcast-function-type"
    return reinterpret_cast<To>(handler);
#pragma GCC diagnostic pop
}

// Entries. memberFxn is written &Class::Handler.
#define ON_COMMAND(id, memberFxn)                                                                                      \
    {WM_COMMAND,                                                                                                       \
     CN_COMMAND,                                                                                                       \
     static_cast<WORD>(id),                                                                                            \
     static_cast<WORD>(id),                                                                                            \
     AfxSigCmd_v,                                                                                                      \
     static_cast<AFX_PMSG>(memberFxn)},
#define ON_CONTROL(wNotifyCode, id, memberFxn)                                                                         \
    {WM_COMMAND,  static_cast<WORD>(wNotifyCode),  static_cast<WORD>(id), static_cast<WORD>(id),                       \
     AfxSigCmd_v, static_cast<AFX_PMSG>(memberFxn)},
#define ON_BN_CLICKED(id, memberFxn) ON_CONTROL(BN_CLICKED, id, memberFxn)
#define ON_CBN_SELCHANGE(id, memberFxn) ON_CONTROL(CBN_SELCHANGE, id, memberFxn)
#define ON_CBN_EDITCHANGE(id, memberFxn) ON_CONTROL(CBN_EDITCHANGE, id, memberFxn)
#define ON_CBN_EDITUPDATE(id, memberFxn) ON_CONTROL(CBN_EDITUPDATE, id, memberFxn)
#define ON_CBN_CLOSEUP(id, memberFxn) ON_CONTROL(CBN_CLOSEUP, id, memberFxn)
#define ON_CBN_DROPDOWN(id, memberFxn) ON_CONTROL(CBN_DROPDOWN, id, memberFxn)
#define ON_EN_CHANGE(id, memberFxn) ON_CONTROL(EN_CHANGE, id, memberFxn)
#define ON_EN_UPDATE(id, memberFxn) ON_CONTROL(EN_UPDATE, id, memberFxn)
#define ON_NOTIFY(wNotifyCode, id, memberFxn)                                                                          \
    {WM_NOTIFY,                                                                                                        \
     static_cast<WORD>(static_cast<int>(wNotifyCode)),                                                                 \
     static_cast<WORD>(id),                                                                                            \
     static_cast<WORD>(id),                                                                                            \
     AfxSigNotify_v,                                                                                                   \
     AfxHandlerCast<AFX_PMSG>(static_cast<void (CCmdTarget::*)(NMHDR*, LRESULT*)>(memberFxn))},
#define ON_WM_HELPINFO()                                                                                               \
    {WM_HELP,                                                                                                          \
     0,                                                                                                                \
     0,                                                                                                                \
     0,                                                                                                                \
     AfxSig_bHELPINFO,                                                                                                 \
     AfxHandlerCast<AFX_PMSG>(static_cast<BOOL (CWnd::*)(HELPINFO*)>(&ThisClass::OnHelpInfo))},
#define ON_WM_HSCROLL()                                                                                                \
    {WM_HSCROLL,                                                                                                       \
     0,                                                                                                                \
     0,                                                                                                                \
     0,                                                                                                                \
     AfxSig_vwwW,                                                                                                      \
     AfxHandlerCast<AFX_PMSG>(static_cast<void (CWnd::*)(UINT, UINT, CScrollBar*)>(&ThisClass::OnHScroll))},
#define ON_WM_VSCROLL()                                                                                                \
    {WM_VSCROLL,                                                                                                       \
     0,                                                                                                                \
     0,                                                                                                                \
     0,                                                                                                                \
     AfxSig_vwwW,                                                                                                      \
     AfxHandlerCast<AFX_PMSG>(static_cast<void (CWnd::*)(UINT, UINT, CScrollBar*)>(&ThisClass::OnVScroll))},
#define ON_WM_DRAWITEM()                                                                                               \
    {WM_DRAWITEM,                                                                                                      \
     0,                                                                                                                \
     0,                                                                                                                \
     0,                                                                                                                \
     AfxSig_vOWNER,                                                                                                    \
     AfxHandlerCast<AFX_PMSG>(static_cast<void (CWnd::*)(int, LPDRAWITEMSTRUCT)>(&ThisClass::OnDrawItem))},
#define ON_WM_MEASUREITEM()                                                                                            \
    {WM_MEASUREITEM,                                                                                                   \
     0,                                                                                                                \
     0,                                                                                                                \
     0,                                                                                                                \
     AfxSig_vMEASUREITEM,                                                                                              \
     AfxHandlerCast<AFX_PMSG>(static_cast<void (CWnd::*)(int, LPMEASUREITEMSTRUCT)>(&ThisClass::OnMeasureItem))},

#define afx_msg

// The procedure of every window that the framework has subclassed.
KV_API LRESULT AfxWndProc(HWND hWnd, UINT message, WPARAM wParam, LPARAM lParam);

class KV_API CWnd : public CCmdTarget {
public:
    CWnd();
    // A window still attached is destroyed with its object (a temporary or detached one is not).
    ~CWnd() override;

    HWND m_hWnd = nullptr;

    operator HWND() const { return m_hWnd; }  // NOLINT: implicit, as the framework's
    HWND GetSafeHwnd() const { return m_hWnd; }

    // The permanent object of a window, else a temporary one (null for a null handle).
    static CWnd* FromHandle(HWND hWnd);
    // The permanent object of a window, or null.
    static CWnd* FromHandlePermanent(HWND hWnd);

    // Ties the object to the window without changing its procedure. FALSE when the window is
    // not one, this object has a window, or the window has a permanent object already.
    BOOL Attach(HWND hWndNew);
    HWND Detach();
    // Attach, and route the window's messages through the object (WindowProc).
    BOOL SubclassWindow(HWND hWnd);
    BOOL SubclassDlgItem(UINT nID, CWnd* pParent);
    HWND UnsubclassWindow();

    virtual BOOL PreCreateWindow(CREATESTRUCT& cs);
    virtual BOOL Create(LPCTSTR lpszClassName, LPCTSTR lpszWindowName, DWORD dwStyle, const RECT& rect,
                        CWnd* pParentWnd, UINT nID, CCreateContext* pContext = nullptr);
    BOOL CreateEx(DWORD dwExStyle, LPCTSTR lpszClassName, LPCTSTR lpszWindowName, DWORD dwStyle, int x, int y,
                  int nWidth, int nHeight, HWND hWndParent, HMENU nIDorHMenu, LPVOID lpParam = nullptr);
    virtual BOOL DestroyWindow();

    LRESULT SendMessage(UINT message, WPARAM wParam = 0, LPARAM lParam = 0) const;
    LRESULT SendDlgItemMessage(int nID, UINT message, WPARAM wParam = 0, LPARAM lParam = 0) const;

    CWnd* GetDlgItem(int nID) const;
    void GetDlgItem(int nID, HWND* phWnd) const;
    int GetDlgCtrlID() const;
    CWnd* GetParent() const;

    BOOL EnableWindow(BOOL bEnable = TRUE);
    BOOL IsWindowEnabled() const;
    BOOL ShowWindow(int nCmdShow);
    BOOL IsWindowVisible() const;
    CWnd* SetFocus();
    static CWnd* GetFocus();

    void SetWindowText(LPCTSTR lpszString);
    int GetWindowText(LPTSTR lpszStringBuf, int nMaxCount) const;
    void GetWindowText(CString& rString) const;
    int GetWindowTextLength() const;
    void SetDlgItemText(int nID, LPCTSTR lpszString);
    int GetDlgItemText(int nID, LPTSTR lpStr, int nMaxCount) const;
    int GetDlgItemText(int nID, CString& rString) const;
    void CheckDlgButton(int nIDButton, UINT nCheck);
    UINT IsDlgButtonChecked(int nIDButton) const;

    void GetClientRect(LPRECT lpRect) const;
    void GetWindowRect(LPRECT lpRect) const;

    // The window's device context as a temporary CDC; give it back with ReleaseDC.
    CDC* GetDC();
    int ReleaseDC(CDC* pDC);

    // Data exchange between the members and the controls: FALSE loads the controls, TRUE saves
    // them into the members; FALSE answered when an exchange failed (the user was told).
    BOOL UpdateData(BOOL bSaveAndValidate = TRUE);
    virtual void DoDataExchange(CDataExchange* pDX);

    // The message path of a subclassed window.
    virtual LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam);
    virtual BOOL OnWndMsg(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* pResult);
    virtual LRESULT DefWindowProc(UINT message, WPARAM wParam, LPARAM lParam);
    virtual BOOL OnCommand(WPARAM wParam, LPARAM lParam);
    virtual BOOL OnNotify(WPARAM wParam, LPARAM lParam, LRESULT* pResult);
    // A message a child sent its parent, offered back to the child's object (owner drawing,
    // scrolling). TRUE when the child handled it.
    virtual BOOL OnChildNotify(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* pResult);
    // Called after the window is gone (WM_NCDESTROY). Default: nothing.
    virtual void PostNcDestroy();
    // The default handling of the message being dispatched.
    LRESULT Default();
    // Offers the message being dispatched to the permanent object of hWndChild.
    static BOOL ReflectLastMsg(HWND hWndChild, LRESULT* pResult = nullptr);

    afx_msg void OnDrawItem(int nIDCtl, LPDRAWITEMSTRUCT lpDrawItemStruct);
    afx_msg void OnMeasureItem(int nIDCtl, LPMEASUREITEMSTRUCT lpMeasureItemStruct);
    afx_msg void OnHScroll(UINT nSBCode, UINT nPos, CScrollBar* pScrollBar);
    afx_msg void OnVScroll(UINT nSBCode, UINT nPos, CScrollBar* pScrollBar);
    afx_msg BOOL OnHelpInfo(HELPINFO* pHelpInfo);

protected:
    WNDPROC m_pfnSuper = nullptr;  // the procedure the window had before subclassing
    // The module state the object was tied to its window in; its messages run in it.
    AFX_MODULE_STATE* m_pModuleState = nullptr;

    DECLARE_MESSAGE_MAP()

    friend LRESULT AfxWndProc(HWND, UINT, WPARAM, LPARAM);
    friend class CDialog;
};

// The number of temporary CWnd objects alive (for tests of the clean-up).
KV_API int AfxTemporaryWindowCount();
