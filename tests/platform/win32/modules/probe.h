// A small library beside the test modules that records their entry-point calls, so a test
// can count attaches and detaches of a module that is no longer loaded.
#pragma once

#include "win32/types.h"

extern "C" {
KV_API void probe_record(const char* module, DWORD reason);
KV_API int probe_count(const char* module, DWORD reason);
KV_API void probe_reset();
}
