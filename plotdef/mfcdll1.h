// The driver module's application object and its language resource module.
//
// At process attach the framework runs CMfcdll1App::InitInstance, which loads the language
// resource module (the error and detail texts, the maker text and the Print Spool Status
// dialogs); without it the driver refuses to load. GetResourceDll hands that module to the
// rest of the driver.
#pragma once

#include <afxwin.h>

class CMfcdll1App : public CWinApp {
public:
    CMfcdll1App();

    BOOL InitInstance() override;
    int ExitInstance() override;

    HINSTANCE m_resource_dll = nullptr;

    DECLARE_MESSAGE_MAP()
};

// The language resource module loaded at start-up.
HINSTANCE GetResourceDll();

// The message shown when no language resource module can be loaded.
inline constexpr const WCHAR* kResourceDllNotFoundText = u"DLL not found: ZANTO_MR36X58X_en15_32_12Res.dll";
