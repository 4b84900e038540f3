// The "Print Spool Status" window: a modeless dialog of the language resource module with a
// page bar and, for two or more copies, a copies bar. The page output creates it, sets its
// texts and moves its bars; SpoolStatusDlgProc records the window and creates the bars.
#pragma once

#include <cstdint>

#include <windows.h>

// Dialog templates of the language resource module.
inline constexpr int kSpoolDialogPrinter = 112;  // the page goes to the printer
inline constexpr int kSpoolDialogFile = 116;     // the page goes to a named file
inline constexpr int kSpoolDialogNothing = 117;  // no drawing action ran: nothing is written
// Its two texts.
inline constexpr int kSpoolUpperText = 1041;
inline constexpr int kSpoolLowerText = 1042;

// Process-global state of the window (one plot per process). The page output sets the two
// ranges before it creates the window; the dialog procedure records the handles.
extern HWND g_spool_window;
extern HWND g_copies_bar;
extern HWND g_page_bar;
extern std::int32_t g_copies_bar_range;  // 100 with two or more copies, 0: no copies bar
extern std::int32_t g_page_bar_range;    // the page's last raster row

// The dialog procedure: records the window at every message; WM_INITDIALOG creates the bars.
INT_PTR CALLBACK SpoolStatusDlgProc(HWND window, UINT message, WPARAM wparam, LPARAM lparam);

// Opens the window for a page: `copies` 2 or more gives the copies bar and the title with
// the copy count; one copy labels the single bar "Current Page". The copies bar, when there
// is one, takes its first step.
void OpenSpoolWindow(int template_id, std::int32_t copies, std::int32_t page_rows);

// One step of a bar; nothing when the window or bar does not exist.
void StepSpoolBar(HWND bar);

// The page bar counts `last` + 1 chunks from 0, one step each.
void RestartSpoolPageBar(std::int32_t last);

// Ends the window (EndDialog) and destroys it, so that no window of a finished page stays on
// the screen; every handle is null afterwards. Nothing when there is no window.
void CloseSpoolWindow() noexcept;
