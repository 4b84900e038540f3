// Modal dialogs and message boxes as keyboard-driven ncurses screens on the process's
// terminal (the terminal display backend). One ncurses session serves every screen that is
// open at a time: a dialog opened from a dialog, a message box over a dialog.
#pragma once

#include <optional>
#include <string>

#include "win32/display.h"
#include "win32/types.h"
#include "win32/window.h"

namespace kvwin::detail {

// True when standard input and output are a terminal the screens can use.
bool terminal_screens_possible();

// Runs a modal dialog as a screen until it has ended (EndDialog) or the terminal is gone.
void run_terminal_dialog(HWND dialog);

// True while a screen is up (a message box then shows on it rather than as a line).
bool terminal_screen_active();

// A message box as a screen; answers the chosen button.
int terminal_message_box(const std::u16string& text, const std::u16string& caption, UINT style);

// A common file dialog as a screen: the path typed, or nothing when the person cancels.
std::optional<std::u16string> terminal_file_dialog(const FileDialogRequest& request);

// Gives the terminal back as it was before the first screen; only async-signal-safe calls,
// for a signal handler that ends the process while a screen is up.
void restore_terminal_after_signal() noexcept;

}  // namespace kvwin::detail
