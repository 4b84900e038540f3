// Module states: which application object, instance and resources the framework works with.
//
// Every MFC module (the program and each regular library) has its own state. The thread's
// current state decides what AfxGetApp, AfxGetInstanceHandle and AfxGetResourceHandle answer.
// A library switches to its own state on entry with AFX_MANAGE_STATE(AfxGetStaticModuleState())
// and the previous state comes back when the guard leaves scope; the library's start-up and
// shut-down run in its own state.
#pragma once

#include <windows.h>

class CWinApp;

struct AFX_MODULE_STATE {
    CWinApp* m_pCurrentWinApp = nullptr;
    HINSTANCE m_hCurrentInstanceHandle = nullptr;
    HINSTANCE m_hCurrentResourceHandle = nullptr;
    LPCWSTR m_lpszCurrentAppName = nullptr;
    BOOL m_bDLL = FALSE;  // TRUE for a library's state, FALSE for the program's
};

// The thread's current module state; the program's state when nothing was switched.
KV_API AFX_MODULE_STATE* AfxGetModuleState();
// The program's own state.
KV_API AFX_MODULE_STATE* AfxGetAppModuleState();
// Makes pNewState current for this thread and answers the previous current state.
KV_API AFX_MODULE_STATE* AfxSetModuleState(AFX_MODULE_STATE* pNewState);

// The state of the module this call is compiled into. Supplied by the static start-up part
// (mfc_dllmain) that every MFC library links; each library therefore gets its own.
AFX_MODULE_STATE* AfxGetStaticModuleState();

// Switches the thread to a module state for the lifetime of the object.
class KV_API AFX_MAINTAIN_STATE2 {
public:
    explicit AFX_MAINTAIN_STATE2(AFX_MODULE_STATE* pNewState);
    ~AFX_MAINTAIN_STATE2();
    AFX_MAINTAIN_STATE2(const AFX_MAINTAIN_STATE2&) = delete;
    AFX_MAINTAIN_STATE2& operator=(const AFX_MAINTAIN_STATE2&) = delete;

private:
    AFX_MODULE_STATE* m_pPrevModuleState;
};

#define AFX_MANAGE_STATE(p) AFX_MAINTAIN_STATE2 _ctlState(p)

KV_API CWinApp* AfxGetApp();
KV_API HINSTANCE AfxGetInstanceHandle();
KV_API HINSTANCE AfxGetResourceHandle();
KV_API void AfxSetResourceHandle(HINSTANCE hInstResource);

// Process attach and detach of a regular library, called by the static part's DllMain.
// pAddressInModule is any address inside the library; it identifies the application object
// that the library's static initialisation registered.
KV_API BOOL AfxDllProcessAttach(AFX_MODULE_STATE* pState, HINSTANCE hInstance, const void* pAddressInModule);
KV_API void AfxDllProcessDetach(AFX_MODULE_STATE* pState);
