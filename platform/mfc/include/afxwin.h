// Umbrella header of the MFC subset: Win32, strings, application object, module states,
// framework message boxes, windows and dialogs, and the drawing objects.
#pragma once

#include <windows.h>

#include "mfc/app.h"
#include "mfc/cmdtarget.h"
#include "mfc/cstring.h"
#include "mfc/module_state.h"
#include "mfc/msgbox.h"
#include "mfc/wnd.h"
#include "mfc/dialog.h"
#include "mfc/ctrl.h"
#include "mfc/ddx.h"
#include "mfc/filedialog.h"
#include "mfc/gdiobj.h"
