// The Print Spool Status window and its dialog procedure.
#include "device/spool_window.h"

#include "plotdef/mfcdll1.h"

// These handles and ranges are shared by OpenSpoolWindow, the dialog procedure and the bar
// functions, and are null or 0 when there is no window.
HWND g_spool_window = nullptr;
HWND g_copies_bar = nullptr;
HWND g_page_bar = nullptr;
std::int32_t g_copies_bar_range = 0;
std::int32_t g_page_bar_range = 0;

namespace {

constexpr int kBarX = 15;
constexpr int kUpperBarY = 25;
constexpr int kLowerBarY = 75;
constexpr int kBarWidth = 300;
constexpr int kBarHeight = 20;

// A bordered child progress control at fixed x 15, 300 wide and 20 high, at the given y.
HWND CreateBar(HWND window, int y)
{
    return CreateWindowExW(0, PROGRESS_CLASSW, u"", WS_CHILD | WS_VISIBLE | WS_BORDER, kBarX, y, kBarWidth, kBarHeight,
                           window, nullptr, GetResourceDll(), nullptr);
}

}  // namespace

// The window is recorded at every message, including those sent while CreateDialogParamW runs.
// With a copies bar, that bar takes y 25 and the page bar moves down to y 75.
INT_PTR CALLBACK SpoolStatusDlgProc(HWND window, UINT message, WPARAM /*wparam*/, LPARAM /*lparam*/)
{
    g_spool_window = window;
    if (message != WM_INITDIALOG) {
        return FALSE;
    }
    int page_bar_y = kUpperBarY;
    if (g_copies_bar_range != 0) {
        g_copies_bar = CreateBar(window, kUpperBarY);
        SendMessageW(g_copies_bar, PBM_SETRANGE, 0, MAKELPARAM(0, g_copies_bar_range));
        SendMessageW(g_copies_bar, PBM_SETSTEP, 1, 0);
        page_bar_y = kLowerBarY;
    }
    g_page_bar = CreateBar(window, page_bar_y);
    // MAKELPARAM keeps the low 16 bits, so a range of 70000 rows becomes 4464.
    SendMessageW(g_page_bar, PBM_SETRANGE, 0, MAKELPARAM(0, g_page_bar_range & 0xFFFF));
    SendMessageW(g_page_bar, PBM_SETSTEP, 1, 0);
    return TRUE;
}

void OpenSpoolWindow(int template_id, std::int32_t copies, std::int32_t page_rows)
{
    // A new window of its own: handles of an earlier page never receive this page's steps.
    CloseSpoolWindow();
    // The copies bar runs 0 to 100 in steps of 1.
    g_copies_bar_range = copies >= 2 ? 100 : 0;
    g_page_bar_range = page_rows;
    CreateDialogParamW(GetResourceDll(), MAKEINTRESOURCEW(template_id), GetActiveWindow(), SpoolStatusDlgProc, 0);
    // No window was recorded, so there is nothing to label.
    if (!g_spool_window) {
        return;
    }
    if (copies >= 2) {
        // "Print Spool Status (" + at most 11 digits and sign + " Copies)": 64 always fits.
        WCHAR title[64];
        swprintf_s(title, u"Print Spool Status (%d Copies)", copies);
        SetWindowTextW(g_spool_window, title);
    } else {
        SetDlgItemTextW(g_spool_window, kSpoolUpperText, u"Current Page");
        SetDlgItemTextW(g_spool_window, kSpoolLowerText, u"");
    }
    if (g_copies_bar_range != 0) {
        StepSpoolBar(g_copies_bar);
    }
}

void StepSpoolBar(HWND bar)
{
    if (g_spool_window && bar) {
        SendMessageW(bar, PBM_STEPIT, 0, 0);
    }
}

// Sets a new range and puts the position back to 0. Without a window or page bar it does nothing.
void RestartSpoolPageBar(std::int32_t last)
{
    if (!g_spool_window || !g_page_bar) {
        return;
    }
    SendMessageW(g_page_bar, PBM_SETRANGE, 0, MAKELPARAM(0, last & 0xFFFF));
    SendMessageW(g_page_bar, PBM_SETSTEP, 1, 0);
    SendMessageW(g_page_bar, PBM_SETPOS, 0, 0);
}

void CloseSpoolWindow() noexcept
{
    HWND window = g_spool_window;
    if (window) {
        EndDialog(window, 0);
        DestroyWindow(window);
    }
    // After the destruction: its last messages reach the dialog procedure, which records the
    // window again.
    g_spool_window = nullptr;
    // The bars are children of the destroyed dialog, so their handles are cleared with it.
    g_copies_bar = nullptr;
    g_page_bar = nullptr;
}
