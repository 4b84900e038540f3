// The application object.
//
// Each MFC module holds at most one object of a class derived from CWinApp, constructed by the
// module's static initialisation. In a regular library the start-up part runs InitInstance at
// process attach (FALSE: ExitInstance runs and the library refuses to load) and ExitInstance
// at process detach.
#pragma once

#include <string>

#include "mfc/cmdtarget.h"
#include "mfc/module_state.h"

class CWnd;

class KV_API CWinThread : public CCmdTarget {
public:
    CWinThread() = default;
    ~CWinThread() override;

    CWnd* m_pMainWnd = nullptr;
};

class KV_API CWinApp : public CWinThread {
public:
    // lpszAppName: the name used as the caption of the framework's message boxes; null takes the
    // module's AFX_IDS_APP_TITLE string, or else the module's file name without extension.
    explicit CWinApp(LPCWSTR lpszAppName = nullptr);
    ~CWinApp() override;

    virtual BOOL InitInstance();
    virtual int ExitInstance();

    // Shows a framework message box; AfxMessageBox comes here when the module has an application.
    virtual int DoMessageBox(LPCWSTR lpszPrompt, UINT nType, UINT nIDPrompt);

    // Takes the module's instance and resource handles and works out the names.
    void SetCurrentHandles(HINSTANCE hInstance);

    HINSTANCE m_hInstance = nullptr;
    LPCWSTR m_pszAppName = nullptr;
    LPCWSTR m_pszExeName = nullptr;

private:
    std::u16string m_appName;
    std::u16string m_exeName;
    bool m_appNameGiven = false;
};

// String id of an application's title, looked up when no name is given.
constexpr UINT AFX_IDS_APP_TITLE = 0xE000;
