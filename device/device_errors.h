// What the device's exceptions carry besides their message: the revision texts of its source
// files, and the severe device error whose detail comes from the language resource module.
#pragma once

#include <string>

#include "win32/types.h"

// Revision texts: the page device's sources (raster) and the drawing actions' (rasterdraw).
inline constexpr WCHAR k_raster_revision[] = u"$Workfile: raster $ $Revision: 37 $";
inline constexpr WCHAR k_rasterdraw_revision[] = u"$Workfile: rasterdraw $ $Revision: 33 $";

// Text `id` of the language resource module's string table; empty for 0 or a text that cannot
// be loaded.
std::u16string DetailText(UINT id);

// KT_Severe_Error 102 "INTERNAL ERROR - Device initialization failure" at `location`, with
// text `detail_id` of the string table as its detail.
[[noreturn]] void ThrowDeviceFailure(const WCHAR* location, UINT detail_id, const WCHAR* revision);
