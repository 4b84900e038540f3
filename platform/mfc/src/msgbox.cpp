// Framework message boxes.
#include "mfc/msgbox.h"

#include <string>

#include "mfc/app.h"
#include "mfc_detail.h"

int AfxMessageBox(LPCWSTR lpszText, UINT nType, UINT nIDHelp)
{
    if (lpszText == nullptr) {
        lpszText = u"";
    }
    if (CWinApp* app = AfxGetApp()) {
        return app->DoMessageBox(lpszText, nType, nIDHelp);
    }
    // Without an application object of the current module the caption is the program's file name.
    const std::u16string caption = mfc_detail::module_file_name(nullptr);
    return MessageBoxW(nullptr, lpszText, caption.c_str(), mfc_detail::with_default_icon(nType));
}

int AfxMessageBox(UINT nIDPrompt, UINT nType, UINT nIDHelp)
{
    // The string is read in full, however long, through the read-only pointer form.
    const WCHAR* text = nullptr;
    int len = LoadStringW(AfxGetResourceHandle(), nIDPrompt, reinterpret_cast<LPWSTR>(&text), 0);
    std::u16string prompt =
        (len > 0 && text != nullptr) ? std::u16string(text, static_cast<std::size_t>(len)) : std::u16string();
    if (nIDHelp == static_cast<UINT>(-1)) {
        nIDHelp = nIDPrompt;
    }
    return AfxMessageBox(prompt.c_str(), nType, nIDHelp);
}
