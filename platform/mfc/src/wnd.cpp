// CWnd: handle maps, subclassing, the message path and the window calls.
#include "mfc/wnd.h"

#include <memory>
#include <stdexcept>
#include <unordered_map>
#include <vector>

#include "mfc/ddx.h"
#include "mfc_detail.h"

namespace {

// Windows belong to the thread that uses them; so do their maps.
struct HandleMaps {
    // Objects attached through Attach. The map only points at them and never deletes them.
    std::unordered_map<HWND, CWnd*> permanent;
    // Wrappers made by FromHandle for windows that have no attached object. The map owns them.
    std::unordered_map<HWND, std::unique_ptr<CWnd>> temporary;

    // At thread exit the temporary wrappers go too, detached first so that their destructors do
    // not destroy the windows.
    ~HandleMaps() { clear_temporary(); }

    void clear_temporary()
    {
        // A temporary object never owns its window: detach before deleting.
        auto doomed = std::move(temporary);
        // The map is emptied before the wrappers are destroyed, so FromHandle calls made during
        // their destruction fill a fresh map instead of the one being torn down.
        temporary.clear();
        for (auto& [handle, wnd] : doomed) {
            // With m_hWnd null, the CWnd destructor returns at once, and the doomed wrappers are
            // deleted when doomed goes out of scope.
            wnd->m_hWnd = nullptr;
        }
    }
};

thread_local HandleMaps t_maps;

// The message being dispatched, for Default and the reflection to children.
struct LastMessage {
    HWND hwnd = nullptr;
    UINT message = 0;
    WPARAM wparam = 0;
    LPARAM lparam = 0;
};
// Read by Default and ReflectLastMsg, so both act on the message now being dispatched.
thread_local LastMessage t_last;
// Counts nested dispatches, such as a handler that sends a message to another framework window.
thread_local int t_dispatch_depth = 0;

// One dispatch: makes the message the current one and, when the outermost dispatch returns
// (normally or by an exception), deletes the temporary objects it made.
class DispatchScope {
public:
    // The outer message is saved, so when a nested dispatch returns, Default in the outer handler
    // sees its own message again.
    DispatchScope(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam) : saved_(t_last)
    {
        t_last = LastMessage{hwnd, message, wparam, lparam};
        ++t_dispatch_depth;
    }
    ~DispatchScope()
    {
        t_last = saved_;
        // For example, at depth 1 a handler sends a message (depth 2); going back to 1 keeps the
        // temporaries, and going back to 0 deletes them. FromHandle pointers therefore stay valid
        // until the outermost dispatch ends.
        if (--t_dispatch_depth == 0) {
            t_maps.clear_temporary();
        }
    }
    DispatchScope(const DispatchScope&) = delete;
    DispatchScope& operator=(const DispatchScope&) = delete;

private:
    LastMessage saved_;
};

// How a map entry's handler is called, by its signature.
using PfnHelpInfo = BOOL (CWnd::*)(HELPINFO*);
using PfnScroll = void (CWnd::*)(UINT, UINT, CScrollBar*);
using PfnDrawItem = void (CWnd::*)(int, LPDRAWITEMSTRUCT);
using PfnMeasureItem = void (CWnd::*)(int, LPMEASUREITEMSTRUCT);
using PfnNotify = void (CCmdTarget::*)(NMHDR*, LRESULT*);

}  // namespace

namespace mfc_detail {

std::u16string window_text(HWND window)
{
    // A window with no text, or a handle that is not a window, gives an empty string.
    const int length = ::GetWindowTextLengthW(window);
    if (length <= 0) {
        return {};
    }
    // One extra character holds the terminator that GetWindowTextW writes.
    std::u16string text(static_cast<std::size_t>(length) + 1, u'\0');
    const int copied = ::GetWindowTextW(window, text.data(), length + 1);
    // The string is cut to what was actually copied, in case the text got shorter between the two
    // calls.
    text.resize(copied > 0 ? static_cast<std::size_t>(copied) : 0);
    return text;
}

// Only one window is locked at a time; nested lockouts restore the outer one when they end.
NotifyLockout::NotifyLockout(HWND window) : previous_(t_lockout)
{
    t_lockout = window;
}
NotifyLockout::~NotifyLockout()
{
    t_lockout = previous_;
}
thread_local HWND NotifyLockout::t_lockout = nullptr;
bool NotifyLockout::locked(HWND window)
{
    // A null window is never reported as locked.
    return window != nullptr && t_lockout == window;
}

}  // namespace mfc_detail

// CWnd handles owner-draw and scroll messages itself so that it can pass them on to the sending
// child (see OnDrawItem and OnHScroll).
BEGIN_MESSAGE_MAP(CWnd, CCmdTarget)
    ON_WM_DRAWITEM()
    ON_WM_MEASUREITEM()
    ON_WM_HSCROLL()
    ON_WM_VSCROLL()
END_MESSAGE_MAP()

CWnd::CWnd() = default;

CWnd::~CWnd()
{
    if (m_hWnd == nullptr) {
        return;
    }
    // A window still attached goes with its object; its messages no longer reach it.
    HWND hwnd = m_hWnd;
    // This is checked before the window is let go, because detaching removes the map entry.
    const bool permanent = FromHandlePermanent(hwnd) == this;
    if (m_pfnSuper != nullptr) {
        UnsubclassWindow();
    } else {
        Detach();
    }
    // Only the object that holds the window in the permanent map destroys it. Any other object
    // only lets go of its handle.
    if (permanent) {
        ::DestroyWindow(hwnd);
    }
}

// Looks only at this thread's permanent map and never makes a wrapper.
CWnd* CWnd::FromHandlePermanent(HWND hWnd)
{
    auto it = t_maps.permanent.find(hWnd);
    return it == t_maps.permanent.end() ? nullptr : it->second;
}

CWnd* CWnd::FromHandle(HWND hWnd)
{
    if (hWnd == nullptr) {
        return nullptr;
    }
    if (CWnd* wnd = FromHandlePermanent(hWnd)) {
        return wnd;
    }
    // The wrapper is made on the first lookup and lives only until the outermost dispatch ends (or
    // the thread exits), so callers must not keep it.
    auto& slot = t_maps.temporary[hWnd];
    if (!slot) {
        slot = std::make_unique<CWnd>();
        slot->m_hWnd = hWnd;
    }
    return slot.get();
}

int AfxTemporaryWindowCount()
{
    return static_cast<int>(t_maps.temporary.size());
}

BOOL CWnd::Attach(HWND hWndNew)
{
    // Refuses a null or dead handle, an object that already holds a window, and a window that
    // another object already holds.
    if (hWndNew == nullptr || m_hWnd != nullptr || !::IsWindow(hWndNew) || FromHandlePermanent(hWndNew) != nullptr) {
        return FALSE;
    }
    // A temporary object of the window is no longer needed.
    if (auto it = t_maps.temporary.find(hWndNew); it != t_maps.temporary.end()) {
        // The wrapper is detached before it is erased, so its destructor leaves the window alive.
        it->second->m_hWnd = nullptr;
        t_maps.temporary.erase(it);
    }
    t_maps.permanent[hWndNew] = this;
    m_hWnd = hWndNew;
    // The current module state is captured here, and AfxWndProc makes it current again for every
    // message to this window.
    m_pModuleState = AfxGetModuleState();
    return TRUE;
}

HWND CWnd::Detach()
{
    HWND hwnd = m_hWnd;
    if (hwnd != nullptr) {
        auto it = t_maps.permanent.find(hwnd);
        if (it != t_maps.permanent.end() && it->second == this) {
            t_maps.permanent.erase(it);
        }
    }
    m_hWnd = nullptr;
    return hwnd;
}

BOOL CWnd::SubclassWindow(HWND hWnd)
{
    if (!Attach(hWnd)) {
        return FALSE;
    }
    // SetWindowLongPtrW returns the old procedure. A null result is taken as failure, and the
    // attach is undone.
    const auto previous =
        reinterpret_cast<WNDPROC>(::SetWindowLongPtrW(hWnd, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&AfxWndProc)));
    if (previous == nullptr) {
        Detach();
        return FALSE;
    }
    // When the procedure is already AfxWndProc it is not recorded, so DefWindowProc uses
    // ::DefWindowProcW instead of calling back into AfxWndProc.
    if (previous != &AfxWndProc) {
        m_pfnSuper = previous;
    }
    return TRUE;
}

BOOL CWnd::SubclassDlgItem(UINT nID, CWnd* pParent)
{
    if (pParent == nullptr) {
        return FALSE;
    }
    // A missing control gives FALSE without touching this object.
    HWND control = ::GetDlgItem(pParent->m_hWnd, static_cast<int>(nID));
    return control != nullptr && SubclassWindow(control);
}

HWND CWnd::UnsubclassWindow()
{
    if (m_hWnd == nullptr) {
        return nullptr;
    }
    // The old procedure is put back only if one was recorded and the window still exists. Either
    // way, the object lets go of the window.
    if (m_pfnSuper != nullptr && ::IsWindow(m_hWnd)) {
        ::SetWindowLongPtrW(m_hWnd, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(m_pfnSuper));
    }
    m_pfnSuper = nullptr;
    return Detach();
}

BOOL CWnd::PreCreateWindow(CREATESTRUCT& /*cs*/)
{
    return TRUE;
}

BOOL CWnd::Create(LPCTSTR lpszClassName, LPCTSTR lpszWindowName, DWORD dwStyle, const RECT& rect, CWnd* pParentWnd,
                  UINT nID, CCreateContext* /*pContext*/)
{
    // WS_CHILD is always added, and the id goes in the menu slot. For example, rect {10, 20, 110,
    // 70} gives x 10, y 20, width 100 and height 50.
    return CreateEx(0, lpszClassName, lpszWindowName, dwStyle | WS_CHILD, rect.left, rect.top, rect.right - rect.left,
                    rect.bottom - rect.top, pParentWnd != nullptr ? pParentWnd->m_hWnd : nullptr,
                    reinterpret_cast<HMENU>(static_cast<UINT_PTR>(nID)));
}

BOOL CWnd::CreateEx(DWORD dwExStyle, LPCTSTR lpszClassName, LPCTSTR lpszWindowName, DWORD dwStyle, int x, int y,
                    int nWidth, int nHeight, HWND hWndParent, HMENU nIDorHMenu, LPVOID lpParam)
{
    CREATESTRUCT cs{};
    cs.dwExStyle = dwExStyle;
    cs.lpszClass = lpszClassName;
    cs.lpszName = lpszWindowName;
    cs.style = static_cast<LONG>(dwStyle);
    cs.x = x;
    cs.y = y;
    cs.cx = nWidth;
    cs.cy = nHeight;
    cs.hwndParent = hWndParent;
    cs.hMenu = nIDorHMenu;
    cs.lpCreateParams = lpParam;
    // When PreCreateWindow refuses, PostNcDestroy still runs, so an object that deletes itself
    // there is cleaned up even though no window was made.
    if (!PreCreateWindow(cs)) {
        PostNcDestroy();
        return FALSE;
    }
    // cs.hInstance stays null unless PreCreateWindow sets it.
    HWND hwnd = ::CreateWindowExW(cs.dwExStyle, cs.lpszClass, cs.lpszName, static_cast<DWORD>(cs.style), cs.x, cs.y,
                                  cs.cx, cs.cy, cs.hwndParent, cs.hMenu, cs.hInstance, cs.lpCreateParams);
    if (hwnd == nullptr) {
        return FALSE;
    }
    // The window is subclassed only after CreateWindowExW returns, so WM_NCCREATE and WM_CREATE do
    // not reach the object's handlers.
    if (!SubclassWindow(hwnd)) {
        ::DestroyWindow(hwnd);
        return FALSE;
    }
    return TRUE;
}

BOOL CWnd::DestroyWindow()
{
    if (m_hWnd == nullptr) {
        return FALSE;
    }
    HWND hwnd = m_hWnd;
    // The permanent-map check tells an object that owns the window from a temporary wrapper.
    if (FromHandlePermanent(hwnd) != this) {
        // A temporary or unmapped object: the window goes, the object stays.
        m_hWnd = nullptr;
        return ::DestroyWindow(hwnd);
    }
    // WM_NCDESTROY detaches a subclassed object; a merely attached one is detached here.
    const BOOL result = ::DestroyWindow(hwnd);
    // If WM_NCDESTROY went through AfxWndProc, the object is already detached. Otherwise it is
    // detached here.
    if (m_hWnd == hwnd) {
        Detach();
    }
    return result;
}

LRESULT CWnd::SendMessage(UINT message, WPARAM wParam, LPARAM lParam) const
{
    return ::SendMessageW(m_hWnd, message, wParam, lParam);
}

LRESULT CWnd::SendDlgItemMessage(int nID, UINT message, WPARAM wParam, LPARAM lParam) const
{
    return ::SendDlgItemMessageW(m_hWnd, nID, message, wParam, lParam);
}

CWnd* CWnd::GetDlgItem(int nID) const
{
    // Returns the attached object or a temporary wrapper; null when there is no control with that
    // id.
    return FromHandle(::GetDlgItem(m_hWnd, nID));
}

void CWnd::GetDlgItem(int nID, HWND* phWnd) const
{
    if (phWnd != nullptr) {
        *phWnd = ::GetDlgItem(m_hWnd, nID);
    }
}

int CWnd::GetDlgCtrlID() const
{
    return ::GetDlgCtrlID(m_hWnd);
}

CWnd* CWnd::GetParent() const
{
    return FromHandle(::GetParent(m_hWnd));
}

BOOL CWnd::EnableWindow(BOOL bEnable)
{
    return ::EnableWindow(m_hWnd, bEnable);
}

BOOL CWnd::IsWindowEnabled() const
{
    return ::IsWindowEnabled(m_hWnd);
}

BOOL CWnd::ShowWindow(int nCmdShow)
{
    return ::ShowWindow(m_hWnd, nCmdShow);
}

BOOL CWnd::IsWindowVisible() const
{
    return ::IsWindowVisible(m_hWnd);
}

CWnd* CWnd::SetFocus()
{
    return FromHandle(::SetFocus(m_hWnd));
}

CWnd* CWnd::GetFocus()
{
    return FromHandle(::GetFocus());
}

void CWnd::SetWindowText(LPCTSTR lpszString)
{
    ::SetWindowTextW(m_hWnd, lpszString);
}

int CWnd::GetWindowText(LPTSTR lpszStringBuf, int nMaxCount) const
{
    return ::GetWindowTextW(m_hWnd, lpszStringBuf, nMaxCount);
}

void CWnd::GetWindowText(CString& rString) const
{
    rString = mfc_detail::window_text(m_hWnd);
}

int CWnd::GetWindowTextLength() const
{
    return ::GetWindowTextLengthW(m_hWnd);
}

void CWnd::SetDlgItemText(int nID, LPCTSTR lpszString)
{
    ::SetDlgItemTextW(m_hWnd, nID, lpszString);
}

int CWnd::GetDlgItemText(int nID, LPTSTR lpStr, int nMaxCount) const
{
    return static_cast<int>(::GetDlgItemTextW(m_hWnd, nID, lpStr, nMaxCount));
}

int CWnd::GetDlgItemText(int nID, CString& rString) const
{
    // Returns the length of the text read, which is 0 when the control does not exist.
    rString = mfc_detail::window_text(::GetDlgItem(m_hWnd, nID));
    return rString.GetLength();
}

void CWnd::CheckDlgButton(int nIDButton, UINT nCheck)
{
    ::SendDlgItemMessageW(m_hWnd, nIDButton, BM_SETCHECK, nCheck, 0);
}

UINT CWnd::IsDlgButtonChecked(int nIDButton) const
{
    return static_cast<UINT>(::SendDlgItemMessageW(m_hWnd, nIDButton, BM_GETCHECK, 0, 0));
}

void CWnd::GetClientRect(LPRECT lpRect) const
{
    ::GetClientRect(m_hWnd, lpRect);
}

void CWnd::GetWindowRect(LPRECT lpRect) const
{
    ::GetWindowRect(m_hWnd, lpRect);
}

BOOL CWnd::UpdateData(BOOL bSaveAndValidate)
{
    CDataExchange dx(this, bSaveAndValidate);
    // Notifications the exchange itself causes are not dispatched to this window.
    mfc_detail::NotifyLockout lockout(m_hWnd);
    try {
        DoDataExchange(&dx);
    } catch (const CUserException&) {
        return FALSE;  // the user has been told
    }
    return TRUE;
}

void CWnd::DoDataExchange(CDataExchange* /*pDX*/) {}

LRESULT CWnd::WindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    LRESULT result = 0;
    // A message that OnWndMsg does not handle goes to the previous or default procedure.
    if (!OnWndMsg(message, wParam, lParam, &result)) {
        result = DefWindowProc(message, wParam, lParam);
    }
    return result;
}

LRESULT CWnd::DefWindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    // A subclassed window goes to the procedure it had before; any other window goes to
    // ::DefWindowProcW.
    if (m_pfnSuper != nullptr) {
        return ::CallWindowProcW(m_pfnSuper, m_hWnd, message, wParam, lParam);
    }
    return ::DefWindowProcW(m_hWnd, message, wParam, lParam);
}

LRESULT CWnd::Default()
{
    // Default replays the message recorded by the current dispatch. Outside any dispatch, that is
    // the zero message with zero parameters.
    return DefWindowProc(t_last.message, t_last.wparam, t_last.lparam);
}

BOOL CWnd::OnWndMsg(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* pResult)
{
    LRESULT result = 0;
    switch (message) {
    case WM_COMMAND:
        if (!OnCommand(wParam, lParam)) {
            return FALSE;
        }
        // A handled WM_COMMAND answers 1.
        result = 1;
        break;
    case WM_NOTIFY:
        // OnNotify writes the handler's result into result.
        if (!OnNotify(wParam, lParam, &result)) {
            return FALSE;
        }
        break;
    default: {
        // Other messages are looked up by message number alone, with code and id 0.
        const AFX_MSGMAP_ENTRY* entry = FindMessageEntry(message, 0, 0);
        if (entry == nullptr) {
            return FALSE;
        }
        // The entry's signature decides how wParam and lParam are unpacked. An unknown signature
        // counts as not handled.
        switch (entry->nSig) {
        case AfxSig_bHELPINFO:
            result = (this->*AfxHandlerCast<PfnHelpInfo>(entry->pfn))(reinterpret_cast<HELPINFO*>(lParam));
            break;
        case AfxSig_vwwW:
            // As the framework does, the sender comes as a CScrollBar whatever its class.
            (this->*AfxHandlerCast<PfnScroll>(entry->pfn))(
                LOWORD(wParam), HIWORD(wParam),
                reinterpret_cast<CScrollBar*>(FromHandle(reinterpret_cast<HWND>(lParam))));
            break;
        case AfxSig_vOWNER:
            (this->*AfxHandlerCast<PfnDrawItem>(entry->pfn))(static_cast<int>(wParam),
                                                             reinterpret_cast<LPDRAWITEMSTRUCT>(lParam));
            // Owner-draw messages answer TRUE once the handler has run.
            result = TRUE;
            break;
        case AfxSig_vMEASUREITEM:
            (this->*AfxHandlerCast<PfnMeasureItem>(entry->pfn))(static_cast<int>(wParam),
                                                                reinterpret_cast<LPMEASUREITEMSTRUCT>(lParam));
            result = TRUE;
            break;
        default: return FALSE;
        }
        break;
    }
    }
    // Callers may pass a null pResult when they do not need the result.
    if (pResult != nullptr) {
        *pResult = result;
    }
    return TRUE;
}

BOOL CWnd::OnCommand(WPARAM wParam, LPARAM lParam)
{
    const UINT id = LOWORD(wParam);
    const UINT code = HIWORD(wParam);
    HWND control = reinterpret_cast<HWND>(lParam);
    // Only commands that a control sent (lParam not null) go through the lockout and reflection;
    // menu and accelerator commands go straight to the map.
    if (control != nullptr) {
        if (mfc_detail::NotifyLockout::locked(m_hWnd)) {
            return TRUE;  // caused by this window's own data exchange: ignored
        }
        // The sending child's OnChildNotify sees the command first. TRUE there ends the dispatch.
        if (ReflectLastMsg(control)) {
            return TRUE;
        }
    }
    const AFX_MSGMAP_ENTRY* entry = FindMessageEntry(WM_COMMAND, code, id);
    // Only entries with the AfxSigCmd_v signature are called, with no arguments.
    if (entry == nullptr || entry->nSig != AfxSigCmd_v) {
        return FALSE;
    }
    (this->*(entry->pfn))();
    return TRUE;
}

BOOL CWnd::OnNotify(WPARAM /*wParam*/, LPARAM lParam, LRESULT* pResult)
{
    auto* header = reinterpret_cast<NMHDR*>(lParam);
    if (header == nullptr) {
        return FALSE;
    }
    if (mfc_detail::NotifyLockout::locked(m_hWnd)) {
        // During this window's own data exchange the notification counts as handled, and the
        // result is left untouched.
        return TRUE;
    }
    if (ReflectLastMsg(header->hwndFrom, pResult)) {
        return TRUE;
    }
    // The control's id comes from the control itself, as the framework takes it.
    const UINT id = header->hwndFrom != nullptr ? static_cast<UINT>(::GetDlgCtrlID(header->hwndFrom))
                                                : static_cast<UINT>(header->idFrom);
    // The code and the id are cut to 16 bits for the map lookup.
    const AFX_MSGMAP_ENTRY* entry = FindMessageEntry(WM_NOTIFY, LOWORD(header->code), LOWORD(id));
    if (entry == nullptr || entry->nSig != AfxSigNotify_v) {
        return FALSE;
    }
    // The handler always gets a valid result pointer, even when the caller passed none.
    LRESULT ignored = 0;
    (this->*AfxHandlerCast<PfnNotify>(entry->pfn))(header, pResult != nullptr ? pResult : &ignored);
    return TRUE;
}

BOOL CWnd::OnChildNotify(UINT /*message*/, WPARAM /*wParam*/, LPARAM /*lParam*/, LRESULT* /*pResult*/)
{
    // The base class takes no reflected message, so the parent goes on to its own map.
    return FALSE;
}

BOOL CWnd::ReflectLastMsg(HWND hWndChild, LRESULT* pResult)
{
    // Only attached objects can receive reflected messages. A window with only a temporary wrapper
    // cannot.
    CWnd* child = FromHandlePermanent(hWndChild);
    if (child == nullptr) {
        return FALSE;
    }
    return child->OnChildNotify(t_last.message, t_last.wparam, t_last.lparam, pResult);
}

void CWnd::PostNcDestroy() {}

void CWnd::OnDrawItem(int /*nIDCtl*/, LPDRAWITEMSTRUCT lpDrawItemStruct)
{
    // Menu items are not reflected, since a menu is not a child window.
    if (lpDrawItemStruct != nullptr && lpDrawItemStruct->CtlType != ODT_MENU
        && ReflectLastMsg(lpDrawItemStruct->hwndItem)) {
        return;
    }
    Default();
}

void CWnd::OnMeasureItem(int /*nIDCtl*/, LPMEASUREITEMSTRUCT lpMeasureItemStruct)
{
    // The item carries only its control's id: the control is found among this window's.
    if (lpMeasureItemStruct != nullptr && lpMeasureItemStruct->CtlType != ODT_MENU
        && ReflectLastMsg(::GetDlgItem(m_hWnd, static_cast<int>(lpMeasureItemStruct->CtlID)))) {
        return;
    }
    Default();
}

void CWnd::OnHScroll(UINT /*nSBCode*/, UINT /*nPos*/, CScrollBar* pScrollBar)
{
    // OnWndMsg passes a CWnd cast to CScrollBar, and it is cast back here to reach its handle.
    auto* bar = reinterpret_cast<CWnd*>(pScrollBar);
    if (bar != nullptr && ReflectLastMsg(bar->m_hWnd)) {
        return;
    }
    Default();
}

void CWnd::OnVScroll(UINT nSBCode, UINT nPos, CScrollBar* pScrollBar)
{
    // Vertical scrolling follows the same reflection path as horizontal scrolling.
    OnHScroll(nSBCode, nPos, pScrollBar);
}

BOOL CWnd::OnHelpInfo(HELPINFO* /*pHelpInfo*/)
{
    // Help requests get the default handling, reduced to a BOOL.
    return static_cast<BOOL>(Default());
}

LRESULT AfxWndProc(HWND hWnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    CWnd* wnd = CWnd::FromHandlePermanent(hWnd);
    // A window with no attached object, or one whose object now holds another handle, goes to
    // ::DefWindowProcW and not to any previous procedure.
    if (wnd == nullptr || wnd->m_hWnd != hWnd) {
        return ::DefWindowProcW(hWnd, message, wParam, lParam);
    }
    DispatchScope scope(hWnd, message, wParam, lParam);
    // The module state captured at Attach is current for the whole dispatch. An object without one
    // keeps the current state.
    AFX_MAINTAIN_STATE2 state(wnd->m_pModuleState != nullptr ? wnd->m_pModuleState : AfxGetModuleState());
    if (message != WM_NCDESTROY) {
        return wnd->WindowProc(message, wParam, lParam);
    }
    // The window's last message: the previous procedure finishes it, then the object lets go
    // of the window and may delete itself (PostNcDestroy).
    const LRESULT result = wnd->DefWindowProc(message, wParam, lParam);
    // Clearing m_pfnSuper first means Detach runs on a window that is already gone without putting
    // a procedure back.
    wnd->m_pfnSuper = nullptr;
    wnd->Detach();
    // PostNcDestroy comes last, because it may delete the object; wnd is not used after it.
    wnd->PostNcDestroy();
    return result;
}
