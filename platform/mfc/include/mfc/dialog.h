// CDialog: a dialog box from a template of the current resource module, modal (DoModal) or
// modeless (Create).
//
// The dialog's window is subclassed by the framework while it is being made, so that every
// message, WM_INITDIALOG's OnInitDialog included, reaches this object. OK and Cancel (the
// buttons IDOK and IDCANCEL, Enter, Escape and the close box) call the virtual OnOK and
// OnCancel through CDialog's message map.
#pragma once

#include "mfc/wnd.h"

class KV_API CDialog : public CWnd {
public:
    CDialog();
    explicit CDialog(UINT nIDTemplate, CWnd* pParentWnd = nullptr);
    explicit CDialog(LPCTSTR lpszTemplateName, CWnd* pParentWnd = nullptr);
    ~CDialog() override;

    // Runs the dialog modally: IDOK, IDCANCEL or the EndDialog result; -1 when the template is
    // missing or the dialog cannot be made. An exception from a handler ends and destroys the
    // dialog, gives the parent back its input and passes on.
    virtual INT_PTR DoModal();
    // A modeless dialog; FALSE when it cannot be made.
    virtual BOOL Create(UINT nIDTemplate, CWnd* pParentWnd = nullptr);
    virtual BOOL Create(LPCTSTR lpszTemplateName, CWnd* pParentWnd = nullptr);

    // Default: loads the controls (UpdateData(FALSE)) and answers TRUE (focus to the first
    // control).
    virtual BOOL OnInitDialog();
    // Default: saves the controls (UpdateData(TRUE)) and, when that worked, EndDialog(IDOK).
    virtual void OnOK();
    // Default: EndDialog(IDCANCEL).
    virtual void OnCancel();
    void EndDialog(int nResult);
    // Moves the focus to the next (or previous) control of the tab order.
    void NextDlgCtrl() const;
    void PrevDlgCtrl() const;

protected:
    LPCTSTR m_lpszTemplateName = nullptr;
    UINT m_nIDHelp = 0;
    CWnd* m_pParentWnd = nullptr;

    DECLARE_MESSAGE_MAP()

private:
    HWND ParentHandle() const;
};
