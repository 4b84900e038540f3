// A module that throws host exceptions, exporting only these two names, as a plug-in does.
#pragma once

#include "win32/types.h"

extern "C" {
using Throw_Error_Function = void (*)(const WCHAR* location, const WCHAR* detail);
using Throw_Severe_Error_Function = void (*)();

KV_API void throw_error_from_library(const WCHAR* location, const WCHAR* detail);
KV_API void throw_severe_error_from_library();
}
