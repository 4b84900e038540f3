// Inside the MFC subset: what its sources share.
#pragma once

#include <string>

#include <windows.h>

class CWinApp;

namespace mfc_detail {

// The application objects by module (module_state.cpp).
void register_app(CWinApp* app);
void unregister_app(CWinApp* app);

// A framework box that names no icon gets one by its buttons (app.cpp).
UINT with_default_icon(UINT nType);

// The file name of a module (null: the program) without its folder; empty when the name does
// not fit MAX_PATH (app.cpp).
std::u16string module_file_name(HMODULE module);

// The whole text of a window (empty for a handle that is not one).
std::u16string window_text(HWND window);

// While a window's data exchange runs, the control notifications it causes are not
// dispatched to that window (wnd.cpp).
class NotifyLockout {
public:
    explicit NotifyLockout(HWND window);
    ~NotifyLockout();
    NotifyLockout(const NotifyLockout&) = delete;
    NotifyLockout& operator=(const NotifyLockout&) = delete;
    static bool locked(HWND window);

private:
    static thread_local HWND t_lockout;
    HWND previous_;
};

}  // namespace mfc_detail
