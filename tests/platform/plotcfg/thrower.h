// Throws host exceptions from a shared library of its own, as a plug-in does.
#pragma once

#include "win32/types.h"

KV_API void throw_error_from_library(const WCHAR* location, const WCHAR* detail);
KV_API void throw_severe_error_from_library();
