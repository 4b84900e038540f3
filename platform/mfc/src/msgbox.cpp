// Framework message boxes.
#include "mfc/msgbox.h"

#include <string>

#include "mfc/app.h"

namespace mfc_detail {
UINT with_default_icon(UINT nType);
}  // namespace mfc_detail

namespace {

// Caption when the current module has no application object: the program's file name.
std::u16string program_title() {
  WCHAR path[MAX_PATH] = {};
  DWORD n = GetModuleFileNameW(nullptr, path, MAX_PATH);
  std::u16string file(path, n < MAX_PATH ? n : 0);
  std::size_t slash = file.find_last_of(u"\\/");
  if (slash != std::u16string::npos) {
    file.erase(0, slash + 1);
  }
  return file;
}

}  // namespace

int AfxMessageBox(LPCWSTR lpszText, UINT nType, UINT nIDHelp) {
  if (lpszText == nullptr) {
    lpszText = u"";
  }
  if (CWinApp* app = AfxGetApp()) {
    return app->DoMessageBox(lpszText, nType, nIDHelp);
  }
  std::u16string caption = program_title();
  return MessageBoxW(nullptr, lpszText, caption.c_str(), mfc_detail::with_default_icon(nType));
}

int AfxMessageBox(UINT nIDPrompt, UINT nType, UINT nIDHelp) {
  // The string is read in full, however long, through the read-only pointer form.
  const WCHAR* text = nullptr;
  int len = LoadStringW(AfxGetResourceHandle(), nIDPrompt, reinterpret_cast<LPWSTR>(&text), 0);
  std::u16string prompt = (len > 0 && text != nullptr) ? std::u16string(text, static_cast<std::size_t>(len))
                                                       : std::u16string();
  if (nIDHelp == static_cast<UINT>(-1)) {
    nIDHelp = nIDPrompt;
  }
  return AfxMessageBox(prompt.c_str(), nType, nIDHelp);
}
