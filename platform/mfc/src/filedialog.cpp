// CFileDialog over the common file dialogs.
#include "mfc/filedialog.h"

#include <algorithm>

// The two trailing parameters are ignored, so only the open or save choice, the default extension,
// the initial name, the flags, the filter and the parent shape the dialog.
CFileDialog::CFileDialog(BOOL bOpenFileDialog, LPCTSTR lpszDefExt, LPCTSTR lpszFileName, DWORD dwFlags,
                         LPCTSTR lpszFilter, CWnd* pParentWnd, DWORD /*dwSize*/, BOOL /*bVistaStyle*/)
    : m_bOpenFileDialog(bOpenFileDialog)
{
    m_pParentWnd = pParentWnd;
    m_ofn.lStructSize = sizeof(m_ofn);
    // The dialog writes the chosen path into the member buffer, and GetPathName and the getters
    // after it read it back from there after DoModal.
    m_ofn.lpstrFile = m_szFileName;
    m_ofn.nMaxFile = MAX_PATH;
    m_ofn.lpstrFileTitle = m_szFileTitle;
    m_ofn.nMaxFileTitle = static_cast<DWORD>(std::size(m_szFileTitle));
    // OFN_EXPLORER is added to whatever flags the caller passes.
    m_ofn.Flags = dwFlags | OFN_EXPLORER;
    if (lpszDefExt != nullptr) {
        m_defExt = lpszDefExt;
        // lpstrDefExt points at the member m_defExt rather than at the caller's string.
        m_ofn.lpstrDefExt = m_defExt;
    }
    if (lpszFileName != nullptr) {
        // At most MAX_PATH - 1 characters are taken, so the terminator always fits in the MAX_PATH
        // buffer and a longer name is cut short.
        wcsncpy_s(m_szFileName, MAX_PATH, lpszFileName, MAX_PATH - 1);
    }
    if (lpszFilter != nullptr) {
        // The framework's filter separates with '|'; the dialog's with terminators.
        for (const WCHAR* c = lpszFilter; *c != u'\0'; ++c) {
            // For example, "Text (*.txt)|*.txt|" becomes "Text (*.txt)", a terminator, "*.txt" and
            // another terminator.
            m_filter.push_back(*c == u'|' ? u'\0' : *c);
        }
        // The two extra terminators close the list even when the filter does not end with '|'.
        m_filter.push_back(u'\0');
        m_filter.push_back(u'\0');
        m_ofn.lpstrFilter = m_filter.data();
    }
}

CFileDialog::~CFileDialog() = default;

INT_PTR CFileDialog::DoModal()
{
    // Without a parent the active window (the dialog the user works in) owns the file dialog.
    m_ofn.hwndOwner = m_pParentWnd != nullptr ? m_pParentWnd->m_hWnd : ::GetActiveWindow();
    const BOOL chosen = m_bOpenFileDialog ? ::GetOpenFileNameW(&m_ofn) : ::GetSaveFileNameW(&m_ofn);
    // A cancel and a failure of the common dialog both come back as IDCANCEL.
    return chosen ? IDOK : IDCANCEL;
}

CString CFileDialog::GetPathName() const
{
    return CString(m_ofn.lpstrFile);
}

CString CFileDialog::GetFileName() const
{
    const CString path = GetPathName();
    // For "C:\dir\a.txt" the last separator is at 6, so Mid(7) gives "a.txt"; with no separator at
    // all the whole path is the name.
    const int slash = std::max(path.ReverseFind(u'\\'), path.ReverseFind(u'/'));
    // A drive colon also ends the folder, so "C:a.txt" gives "a.txt".
    return path.Mid(std::max(slash, path.ReverseFind(u':')) + 1);
}

CString CFileDialog::GetFileExt() const
{
    const CString name = GetFileName();
    const int dot = name.ReverseFind(u'.');
    // The extension comes without its dot, and only the last dot counts: "a.tar.gz" gives "gz",
    // and "readme" gives an empty string.
    return dot < 0 ? CString() : name.Mid(dot + 1);
}

CString CFileDialog::GetFileTitle() const
{
    const CString name = GetFileName();
    const int dot = name.ReverseFind(u'.');
    // "a.tar.gz" gives "a.tar"; a name without a dot is returned whole.
    return dot < 0 ? name : name.Left(dot);
}

CString CFileDialog::GetFolderPath() const
{
    // Without the separator before the name, as the framework answers it.
    const CString path = GetPathName();
    // For "C:\dir\a.txt": 12 - 5 = 7, and Left(6) gives "C:\dir". A folder part of 0 or 1
    // characters is kept as it is.
    const int folder_length = path.GetLength() - GetFileName().GetLength();
    return path.Left(folder_length > 1 ? folder_length - 1 : folder_length);
}
