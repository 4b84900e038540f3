// A module whose entry point counts process attach and detach and accepts the load.
#include <windows.h>

#include "probe.h"

extern "C" BOOL DllMain(HINSTANCE, DWORD reason, LPVOID) {
  probe_record("counting", reason);
  return TRUE;
}

extern "C" KV_API int counting_value() { return 42; }
