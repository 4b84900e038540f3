// Umbrella header of the Win32 subset: everything the driver, the MFC subset and the host
// program use, with the standard Win32 names and signatures (wide text is char16_t).
#pragma once

#include "win32/types.h"
#include "win32/system.h"
#include "win32/text.h"
#include "win32/path.h"
#include "win32/file.h"
#include "win32/module.h"
#include "win32/resource.h"
#include "win32/window.h"
#include "win32/display.h"
#include "win32/commdlg.h"
