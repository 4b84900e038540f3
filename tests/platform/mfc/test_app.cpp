// A regular library with an application object, for the start-up tests.
#include <stdexcept>

#include <afxwin.h>

#include "probe.h"

namespace {

class CTestApp : public CWinApp {
public:
    BOOL InitInstance() override
    {
        // Records what MFC looks like from inside InitInstance, so a start-up test can check that
        // this object was the current application and which instance and resource handles it saw.
        // A null name is stored as an empty string.
        MfcProbe& p = mfc_probe();
        ++p.init_calls;
        p.app_current_in_init = AfxGetApp() == this;
        p.instance_in_init = AfxGetInstanceHandle();
        p.resource_in_init = AfxGetResourceHandle();
        p.app_instance = m_hInstance;
        p.app_name = m_pszAppName != nullptr ? m_pszAppName : u"";
        p.exe_name = m_pszExeName != nullptr ? m_pszExeName : u"";
        // Lets a test make start-up fail with an exception escaping InitInstance. Otherwise
        // init_result alone decides whether start-up succeeds.
        if (p.init_throws) {
            throw std::runtime_error("start-up failed");
        }
        return p.init_result;
    }

    int ExitInstance() override
    {
        MfcProbe& p = mfc_probe();
        ++p.exit_calls;
        p.app_current_in_exit = AfxGetApp() == this;
        // A fixed exit code that a test can match.
        return 7;
    }
};

CTestApp theApp;

}  // namespace

extern "C" KV_API CWinApp* test_app_object()
{
    return &theApp;
}

extern "C" KV_API CWinApp* test_current_app_unmanaged()
{
    return AfxGetApp();
}

extern "C" KV_API CWinApp* test_current_app_managed()
{
    // Switching to this module's state before the call makes AfxGetApp answer for this library's
    // own application object rather than for whatever state the caller had active, which is the
    // contrast with the unmanaged function above.
    AFX_MANAGE_STATE(AfxGetStaticModuleState());
    return AfxGetApp();
}

extern "C" KV_API HINSTANCE test_resource_handle_managed()
{
    AFX_MANAGE_STATE(AfxGetStaticModuleState());
    return AfxGetResourceHandle();
}

extern "C" KV_API int test_message_box(LPCWSTR text, UINT type)
{
    AFX_MANAGE_STATE(AfxGetStaticModuleState());
    return AfxMessageBox(text, type);
}

extern "C" KV_API int test_message_box_id(UINT id)
{
    AFX_MANAGE_STATE(AfxGetStaticModuleState());
    return AfxMessageBox(id);
}
