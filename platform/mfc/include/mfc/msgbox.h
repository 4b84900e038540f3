// Framework message boxes. They go to MessageBoxW and so to the display backend.
//
// The caption is the name of the current module's application. A box that names no icon gets
// the framework's default: an exclamation mark for OK and OK/Cancel, a question mark for
// Yes/No and Yes/No/Cancel.
#pragma once

#include <windows.h>

KV_API int AfxMessageBox(LPCWSTR lpszText, UINT nType = MB_OK, UINT nIDHelp = 0);
// Loads the prompt nIDPrompt from the current resource module.
KV_API int AfxMessageBox(UINT nIDPrompt, UINT nType = MB_OK, UINT nIDHelp = static_cast<UINT>(-1));
