// A module whose entry point refuses the load.
#include <windows.h>

#include "probe.h"

extern "C" BOOL DllMain(HINSTANCE, DWORD reason, LPVOID)
{
    probe_record("refusing", reason);
    return reason == DLL_PROCESS_ATTACH ? FALSE : TRUE;
}

extern "C" KV_API int refusing_value()
{
    return 7;
}
