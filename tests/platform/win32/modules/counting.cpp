// A module whose entry point counts process attach and detach and accepts the load.
#include <windows.h>

#include <cstdio>

#include "probe.h"

extern "C" BOOL DllMain(HINSTANCE, DWORD reason, LPVOID reserved)
{
    probe_record("counting", reason);
    if (reason == DLL_PROCESS_DETACH && reserved != nullptr) {
        std::fputs("counting: detached at process exit\n", stderr);
    }
    return TRUE;
}

extern "C" KV_API int counting_value()
{
    return 42;
}
