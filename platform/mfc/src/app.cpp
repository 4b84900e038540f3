// The application object and the command-target base.
#include "mfc/app.h"

#include "mfc/msgbox.h"
#include "mfc_detail.h"

CObject::~CObject() = default;

CCmdTarget::~CCmdTarget() = default;

// A plain command target's map has no base and holds only the all-zero terminating entry, so
// lookups through it find nothing.
const AFX_MSGMAP* CCmdTarget::GetThisMessageMap()
{
    static const AFX_MSGMAP_ENTRY entries[] = {{0, 0, 0, 0, 0, nullptr}};
    static const AFX_MSGMAP messageMap = {nullptr, &entries[0]};
    return &messageMap;
}

const AFX_MSGMAP* CCmdTarget::GetMessageMap() const
{
    return GetThisMessageMap();
}

// Walks from the map GetMessageMap returns up through each pfnGetBaseMap until one is null and
// returns the first match, so an entry in a derived map shadows a base entry for the same message.
const AFX_MSGMAP_ENTRY* CCmdTarget::FindMessageEntry(UINT nMessage, UINT nCode, UINT nID) const
{
    for (const AFX_MSGMAP* map = GetMessageMap(); map != nullptr;
         map = map->pfnGetBaseMap != nullptr ? map->pfnGetBaseMap() : nullptr) {
        // A map's entries end at the first one whose nMessage is 0 and whose pfn is null.
        for (const AFX_MSGMAP_ENTRY* e = map->lpEntries; e->nMessage != 0 || e->pfn != nullptr; ++e) {
            // IDs match as an inclusive range: an entry with nID 100 and nLastID 105 answers nID
            // 103.
            if (e->nMessage == nMessage && e->nCode == nCode && nID >= e->nID && nID <= e->nLastID) {
                return e;
            }
        }
    }
    return nullptr;
}

CWinThread::~CWinThread() = default;

CWinApp::CWinApp(LPCWSTR lpszAppName)
{
    if (lpszAppName != nullptr) {
        m_appName = lpszAppName;
        // m_pszAppName points into m_appName, so it has to be set again whenever m_appName is
        // reassigned.
        m_pszAppName = m_appName.c_str();
        m_appNameGiven = true;
    }
    mfc_detail::register_app(this);
}

CWinApp::~CWinApp()
{
    mfc_detail::unregister_app(this);
}

BOOL CWinApp::InitInstance()
{
    return TRUE;
}

int CWinApp::ExitInstance()
{
    return 0;
}

void CWinApp::SetCurrentHandles(HINSTANCE hInstance)
{
    m_hInstance = hInstance;

    // The executable name is the module's file name without folder and extension.
    std::u16string file = mfc_detail::module_file_name(hInstance);
    // The folder is already stripped, so the last dot is the extension's: "my.tool.exe" gives
    // "my.tool".
    std::size_t dot = file.find_last_of(u'.');
    if (dot != std::u16string::npos) {
        file.erase(dot);
    }
    m_exeName = file;
    m_pszExeName = m_exeName.c_str();

    if (!m_appNameGiven) {
        WCHAR title[256] = {};
        int len = LoadStringW(hInstance, AFX_IDS_APP_TITLE, title, 256);
        // A missing or empty AFX_IDS_APP_TITLE string falls back to the executable name.
        m_appName = len > 0 ? std::u16string(title, static_cast<std::size_t>(len)) : m_exeName;
        m_pszAppName = m_appName.c_str();
    }
}

namespace mfc_detail {

std::u16string module_file_name(HMODULE module)
{
    WCHAR path[MAX_PATH] = {};
    DWORD n = GetModuleFileNameW(module, path, MAX_PATH);
    // A result equal to MAX_PATH means the path was cut short, and that gives an empty name.
    std::u16string file(path, n < MAX_PATH ? n : 0);
    std::size_t slash = file.find_last_of(u"\\/");
    if (slash != std::u16string::npos) {
        file.erase(0, slash + 1);
    }
    return file;
}

// Adds an icon only when nType has none: MB_OK and MB_OKCANCEL get the exclamation icon, MB_YESNO
// and MB_YESNOCANCEL the question icon, and other button sets stay without one.
UINT with_default_icon(UINT nType)
{
    if ((nType & MB_ICONMASK) == 0) {
        switch (nType & MB_TYPEMASK) {
        case MB_OK:
        case MB_OKCANCEL: nType |= MB_ICONEXCLAMATION; break;
        case MB_YESNO:
        case MB_YESNOCANCEL: nType |= MB_ICONQUESTION; break;
        default: break;
        }
    }
    return nType;
}

}  // namespace mfc_detail

// The box has no owner window and takes the application name as its caption; nIDPrompt plays no
// part.
int CWinApp::DoMessageBox(LPCWSTR lpszPrompt, UINT nType, UINT nIDPrompt)
{
    return MessageBoxW(nullptr, lpszPrompt, m_pszAppName, mfc_detail::with_default_icon(nType));
}
