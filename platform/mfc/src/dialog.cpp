// CDialog: modal and modeless dialogs from templates of the current resource module.
#include "mfc/dialog.h"

#include <algorithm>
#include <vector>

#include "mfc/app.h"
#include "mfc/ddx.h"
#include "mfc/module_state.h"

namespace {

// The dialog being made on this thread: the first message its window gets ties the two.
thread_local CDialog* t_dialog_init = nullptr;

class DialogInitHook {
public:
    explicit DialogInitHook(CDialog* dialog) : previous_(t_dialog_init) { t_dialog_init = dialog; }
    ~DialogInitHook() { t_dialog_init = previous_; }
    DialogInitHook(const DialogInitHook&) = delete;
    DialogInitHook& operator=(const DialogInitHook&) = delete;

private:
    CDialog* previous_;
};

// The dialog procedure of the framework's dialogs. The window's messages reach the object
// through AfxWndProc; this procedure only ties a new window to its object and answers
// WM_INITDIALOG with OnInitDialog.
INT_PTR AfxDlgProc(HWND hWnd, UINT message, WPARAM /*wParam*/, LPARAM /*lParam*/)
{
    if (t_dialog_init != nullptr && CWnd::FromHandlePermanent(hWnd) == nullptr) {
        CDialog* dialog = t_dialog_init;
        t_dialog_init = nullptr;
        dialog->SubclassWindow(hWnd);
    }
    if (message != WM_INITDIALOG) {
        return FALSE;
    }
    auto* dialog = dynamic_cast<CDialog*>(CWnd::FromHandlePermanent(hWnd));
    return dialog != nullptr ? dialog->OnInitDialog() : TRUE;
}

// A dialog template of the current resource module; null when there is none.
LPCDLGTEMPLATEW find_template(LPCTSTR name, HINSTANCE& instance)
{
    instance = AfxGetResourceHandle();
    if (name == nullptr) {
        return nullptr;
    }
    HRSRC found = ::FindResourceW(instance, name, RT_DIALOG);
    if (found == nullptr) {
        return nullptr;
    }
    return static_cast<LPCDLGTEMPLATEW>(::LockResource(::LoadResource(instance, found)));
}

// The window that owns a dialog: the parent's top-level window, else the application's main
// window, else the active window.
HWND safe_owner(CWnd* parent)
{
    HWND owner = parent != nullptr ? parent->m_hWnd : nullptr;
    if (owner == nullptr) {
        CWinApp* app = AfxGetApp();
        if (app != nullptr && app->m_pMainWnd != nullptr) {
            owner = app->m_pMainWnd->m_hWnd;
        }
    }
    if (owner == nullptr) {
        owner = ::GetActiveWindow();
    }
    while (owner != nullptr && (::GetWindowLongW(owner, GWL_STYLE) & WS_CHILD) != 0) {
        owner = ::GetParent(owner);
    }
    return owner;
}

}  // namespace

BEGIN_MESSAGE_MAP(CDialog, CWnd)
    ON_COMMAND(IDOK, &CDialog::OnOK)
    ON_COMMAND(IDCANCEL, &CDialog::OnCancel)
END_MESSAGE_MAP()

CDialog::CDialog() = default;

CDialog::CDialog(UINT nIDTemplate, CWnd* pParentWnd)
    : m_lpszTemplateName(MAKEINTRESOURCEW(nIDTemplate)), m_nIDHelp(nIDTemplate), m_pParentWnd(pParentWnd)
{
}

CDialog::CDialog(LPCTSTR lpszTemplateName, CWnd* pParentWnd)
    : m_lpszTemplateName(lpszTemplateName), m_pParentWnd(pParentWnd)
{
}

CDialog::~CDialog() = default;

HWND CDialog::ParentHandle() const
{
    return safe_owner(m_pParentWnd);
}

INT_PTR CDialog::DoModal()
{
    HINSTANCE instance = nullptr;
    LPCDLGTEMPLATEW dialog_template = find_template(m_lpszTemplateName, instance);
    if (dialog_template == nullptr) {
        return -1;
    }
    const HWND owner = ParentHandle();
    const bool owner_was_enabled = owner != nullptr && ::IsWindowEnabled(owner) != FALSE;
    try {
        DialogInitHook hook(this);
        return ::DialogBoxIndirectParamW(instance, dialog_template, owner, &AfxDlgProc, 0);
    } catch (...) {
        // The modal loop is left by the exception: the dialog goes and the owner gets its input
        // back before the exception passes on.
        if (m_hWnd != nullptr && ::IsWindow(m_hWnd)) {
            ::DestroyWindow(m_hWnd);
        }
        if (owner_was_enabled && ::IsWindow(owner)) {
            ::EnableWindow(owner, TRUE);
        }
        throw;
    }
}

BOOL CDialog::Create(UINT nIDTemplate, CWnd* pParentWnd)
{
    return Create(MAKEINTRESOURCEW(nIDTemplate), pParentWnd);
}

BOOL CDialog::Create(LPCTSTR lpszTemplateName, CWnd* pParentWnd)
{
    m_lpszTemplateName = lpszTemplateName;
    if (pParentWnd != nullptr) {
        m_pParentWnd = pParentWnd;
    }
    HINSTANCE instance = nullptr;
    LPCDLGTEMPLATEW dialog_template = find_template(m_lpszTemplateName, instance);
    if (dialog_template == nullptr) {
        return FALSE;
    }
    DialogInitHook hook(this);
    HWND hwnd = ::CreateDialogIndirectParamW(instance, dialog_template,
                                             m_pParentWnd != nullptr ? m_pParentWnd->m_hWnd : nullptr, &AfxDlgProc, 0);
    return hwnd != nullptr && hwnd == m_hWnd;
}

BOOL CDialog::OnInitDialog()
{
    UpdateData(FALSE);
    return TRUE;
}

void CDialog::OnOK()
{
    if (!UpdateData(TRUE)) {
        return;  // the exchange told the user; the dialog stays open
    }
    EndDialog(IDOK);
}

void CDialog::OnCancel()
{
    EndDialog(IDCANCEL);
}

void CDialog::EndDialog(int nResult)
{
    ::EndDialog(m_hWnd, nResult);
}

namespace {

bool can_take_focus(HWND control)
{
    const LONG style = ::GetWindowLongW(control, GWL_STYLE);
    return (style & WS_TABSTOP) != 0 && ::IsWindowVisible(control) && ::IsWindowEnabled(control);
}

// The next (or previous) tab stop after the focused control, round the dialog's controls.
void move_focus(HWND dialog, bool forward)
{
    std::vector<HWND> controls;
    for (HWND c = ::GetWindow(dialog, GW_CHILD); c != nullptr; c = ::GetWindow(c, GW_HWNDNEXT)) {
        controls.push_back(c);
    }
    const auto count = static_cast<std::ptrdiff_t>(controls.size());
    const auto at = std::find(controls.begin(), controls.end(), ::GetFocus());
    std::ptrdiff_t index = at != controls.end() ? at - controls.begin() : (forward ? -1 : count);
    for (std::ptrdiff_t step = 0; step < count; ++step) {
        index = ((forward ? index + 1 : index - 1) + count) % count;
        if (can_take_focus(controls[static_cast<std::size_t>(index)])) {
            ::SetFocus(controls[static_cast<std::size_t>(index)]);
            return;
        }
    }
}

}  // namespace

void CDialog::NextDlgCtrl() const
{
    move_focus(m_hWnd, true);
}

void CDialog::PrevDlgCtrl() const
{
    move_focus(m_hWnd, false);
}
