// CFileDialog: the common Open and Save As dialogs (GetOpenFileNameW, GetSaveFileNameW).
//
// The constructor fills m_ofn; a caller may change it (initial folder, title) before DoModal.
#pragma once

#include <vector>

#include "mfc/dialog.h"

class KV_API CFileDialog : public CDialog {
public:
    // lpszFilter: pairs "description|patterns|" ended by "|" ("Texts (*.txt)|*.txt||").
    explicit CFileDialog(BOOL bOpenFileDialog, LPCTSTR lpszDefExt = nullptr, LPCTSTR lpszFileName = nullptr,
                         DWORD dwFlags = OFN_HIDEREADONLY | OFN_OVERWRITEPROMPT, LPCTSTR lpszFilter = nullptr,
                         CWnd* pParentWnd = nullptr, DWORD dwSize = 0, BOOL bVistaStyle = TRUE);
    ~CFileDialog() override;

    // IDOK when the user chose a file, IDCANCEL otherwise (also on an error: see
    // CommDlgExtendedError).
    INT_PTR DoModal() override;

    // The full path chosen, its file name, extension (without the dot), the name without
    // extension and the folder.
    CString GetPathName() const;
    CString GetFileName() const;
    CString GetFileExt() const;
    CString GetFileTitle() const;
    CString GetFolderPath() const;

    OPENFILENAME m_ofn{};

protected:
    BOOL m_bOpenFileDialog;
    WCHAR m_szFileTitle[64] = {};
    WCHAR m_szFileName[MAX_PATH] = {};

private:
    std::vector<WCHAR> m_filter;
    CString m_defExt;
};
