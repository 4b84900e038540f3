// The driver module's application object: finds and loads the language resource module.
#include "plotdef/mfcdll1.h"

#include <string>

#include <kcreg/kcreg.h>

namespace {

CMfcdll1App theApp;

HINSTANCE load_module(const std::u16string& path)
{
    return LoadLibraryW(path.c_str());
}

}  // namespace

BEGIN_MESSAGE_MAP(CMfcdll1App, CWinApp)
END_MESSAGE_MAP()

CMfcdll1App::CMfcdll1App() : CWinApp(nullptr) {}

BOOL CMfcdll1App::InitInstance()
{
    m_resource_dll = nullptr;

    // The driver's own path (not the host program's), split into its parts.
    WCHAR module_path[MAX_PATH] = {};
    WCHAR drive[_MAX_DRIVE] = {};
    WCHAR dir[_MAX_DIR] = {};
    WCHAR fname[_MAX_FNAME] = {};
    WCHAR ext[_MAX_EXT] = {};
    DWORD length = GetModuleFileNameW(m_hInstance, module_path, MAX_PATH);
    // A cut or failed path, or one that does not split, would make both candidates relative
    // paths or name another file: then no candidate is tried and the load is refused.
    bool have_path = length > 0 && length < MAX_PATH && _wsplitpath_s(module_path, drive, dir, fname, ext) == 0;

    if (have_path) {
        const WCHAR* language = GetLanguage();
        std::u16string base = std::u16string(drive) + dir;
        std::u16string module_name = std::u16string(fname) + u"Res.dll";

        // In the language sub-folder first, then beside the driver.
        m_resource_dll = load_module(base + (language != nullptr ? language : u"") + u"\\" + module_name);
        if (m_resource_dll == nullptr) {
            m_resource_dll = load_module(base + module_name);
        }
    }

    if (m_resource_dll == nullptr) {
        AfxMessageBox(kResourceDllNotFoundText, MB_OK, 0);
        return FALSE;
    }
    return TRUE;
}

int CMfcdll1App::ExitInstance()
{
    // The handle stays in the member: nothing reads it after shut-down.
    if (m_resource_dll != nullptr) {
        FreeLibrary(m_resource_dll);
        return 1;
    }
    return 0;
}

HINSTANCE GetResourceDll()
{
    return theApp.m_resource_dll;
}
