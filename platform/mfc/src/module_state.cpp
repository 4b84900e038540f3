// Module states, the thread's current state and the start-up of regular libraries.
#include "mfc/module_state.h"

#include <dlfcn.h>

#include <mutex>
#include <unordered_map>

#include "mfc/app.h"
#include "mfc_detail.h"

namespace {

thread_local AFX_MODULE_STATE* t_current_state = nullptr;

AFX_MODULE_STATE& program_state()
{
    static AFX_MODULE_STATE state = [] {
        AFX_MODULE_STATE s;
        s.m_hCurrentInstanceHandle = GetModuleHandleW(nullptr);
        s.m_hCurrentResourceHandle = s.m_hCurrentInstanceHandle;
        s.m_bDLL = FALSE;
        return s;
    }();
    return state;
}

// Application objects by the load address of the module that holds them. The object's own
// address tells which module constructed it, so the program and every library keep apart.
struct AppRegistry {
    std::mutex lock;
    std::unordered_map<const void*, CWinApp*> apps;
};

// Constructed at the first application's construction, so it is destroyed after every
// application object (their destructors unregister) when the framework library goes.
AppRegistry& registry()
{
    static AppRegistry r;
    return r;
}

const void* module_base_of(const void* address)
{
    Dl_info info{};
    if (dladdr(address, &info) == 0) {
        return nullptr;
    }
    return info.dli_fbase;
}

}  // namespace

namespace mfc_detail {

void register_app(CWinApp* app)
{
    const void* base = module_base_of(app);
    AppRegistry& r = registry();
    std::lock_guard<std::mutex> guard(r.lock);
    r.apps.emplace(base, app);  // one application per module: the first one stays
}

void unregister_app(CWinApp* app)
{
    AppRegistry& r = registry();
    std::lock_guard<std::mutex> guard(r.lock);
    for (auto it = r.apps.begin(); it != r.apps.end(); ++it) {
        if (it->second == app) {
            r.apps.erase(it);
            break;
        }
    }
    AFX_MODULE_STATE& prog = program_state();
    if (prog.m_pCurrentWinApp == app) {
        prog.m_pCurrentWinApp = nullptr;
    }
}

CWinApp* find_app(const void* address_in_module)
{
    const void* base = module_base_of(address_in_module);
    if (base == nullptr) {
        return nullptr;
    }
    AppRegistry& r = registry();
    std::lock_guard<std::mutex> guard(r.lock);
    auto it = r.apps.find(base);
    return it == r.apps.end() ? nullptr : it->second;
}

}  // namespace mfc_detail

AFX_MODULE_STATE* AfxGetAppModuleState()
{
    return &program_state();
}

AFX_MODULE_STATE* AfxGetModuleState()
{
    return t_current_state != nullptr ? t_current_state : &program_state();
}

AFX_MODULE_STATE* AfxSetModuleState(AFX_MODULE_STATE* pNewState)
{
    AFX_MODULE_STATE* previous = AfxGetModuleState();
    t_current_state = pNewState;
    return previous;
}

AFX_MAINTAIN_STATE2::AFX_MAINTAIN_STATE2(AFX_MODULE_STATE* pNewState) : m_pPrevModuleState(t_current_state)
{
    t_current_state = pNewState;
}

AFX_MAINTAIN_STATE2::~AFX_MAINTAIN_STATE2()
{
    t_current_state = m_pPrevModuleState;
}

CWinApp* AfxGetApp()
{
    return AfxGetModuleState()->m_pCurrentWinApp;
}

HINSTANCE AfxGetInstanceHandle()
{
    return AfxGetModuleState()->m_hCurrentInstanceHandle;
}

HINSTANCE AfxGetResourceHandle()
{
    return AfxGetModuleState()->m_hCurrentResourceHandle;
}

void AfxSetResourceHandle(HINSTANCE hInstResource)
{
    AfxGetModuleState()->m_hCurrentResourceHandle = hInstResource;
}

BOOL AfxDllProcessAttach(AFX_MODULE_STATE* pState, HINSTANCE hInstance, const void* pAddressInModule)
{
    pState->m_hCurrentInstanceHandle = hInstance;
    pState->m_hCurrentResourceHandle = hInstance;
    pState->m_bDLL = TRUE;
    CWinApp* app = mfc_detail::find_app(pAddressInModule);
    pState->m_pCurrentWinApp = app;
    if (app == nullptr) {
        return TRUE;  // a library without an application object has nothing to start
    }

    AFX_MAINTAIN_STATE2 guard(pState);
    app->SetCurrentHandles(hInstance);
    pState->m_lpszCurrentAppName = app->m_pszAppName;
    // Exceptions must not cross the loader: one that escapes start-up refuses the load like FALSE.
    bool started = false;
    try {
        started = app->InitInstance() != FALSE;
    } catch (...) {
        started = false;
    }
    if (!started) {
        try {
            app->ExitInstance();
        } catch (...) {
        }
        // The loader follows a refused attach with a detach; shut-down has already run.
        pState->m_pCurrentWinApp = nullptr;
        return FALSE;
    }
    return TRUE;
}

void AfxDllProcessDetach(AFX_MODULE_STATE* pState)
{
    CWinApp* app = pState->m_pCurrentWinApp;
    if (app == nullptr) {
        return;
    }
    AFX_MAINTAIN_STATE2 guard(pState);
    try {
        app->ExitInstance();
    } catch (...) {
    }
}
