// The start-up part linked into every MFC regular library (not into the shared framework
// library), so that each library has its own module state and its own entry point.
//
// DllMain is the library's ELF entry (kv_add_module ... ENTRY DllMain), hidden like every
// symbol of the library; LoadLibraryW calls it at process attach and FreeLibrary at detach.
#include "mfc/module_state.h"

namespace {

AFX_MODULE_STATE g_module_state;

}  // namespace

AFX_MODULE_STATE* AfxGetStaticModuleState()
{
    return &g_module_state;
}

extern "C" BOOL WINAPI DllMain(HINSTANCE hInstance, DWORD dwReason, LPVOID /*lpReserved*/)
{
    switch (dwReason) {
    case DLL_PROCESS_ATTACH:
        // The address of this module's state tells the framework which module is starting.
        return AfxDllProcessAttach(&g_module_state, hInstance, &g_module_state);
    case DLL_PROCESS_DETACH: AfxDllProcessDetach(&g_module_state); return TRUE;
    default: return TRUE;
    }
}
