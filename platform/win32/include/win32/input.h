// Input as a person gives it to a dialog, in one form for every display backend: the
// headless backend takes it from tests and scripts, the terminal backend from the keyboard
// and from `kavel configure --script`. Each event also has a one-line text form:
//
//   click 1032              a click on a control (button, check box, list, edit, slider)
//   select 1002 "Plain Paper"   choose a list entry by text (first entry that begins with it,
//   select 1002 #3              without regard to case) or by position, as a person does:
//                               open the list, pick the entry, close the list
//   type 1036 "-75"         focus the edit (if it has no focus) and type the characters
//   key Tab                 a key to the focused control or the dialog; Shift+, Ctrl+ and
//                           Alt+ modifiers (Shift+Tab, Alt+Down)
//   drag 1040 25            drag a slider's thumb to a position and let go
//   close                   the dialog's close box
//   answer IDYES            the answer of the next message box (IDOK ... IDCONTINUE or a number)
//   file "/path/name"       the answer of the next file dialog; `file cancel` cancels it
//
// Texts are in double quotes with \" and \\ escapes; `#` starts a comment line.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "win32/types.h"
#include "win32/window.h"

namespace kvwin {

enum class InputKind { click, select, type, key, drag, close, answer, file };

struct InputEvent {
    InputKind kind = InputKind::click;
    int control = 0;      // click, select, type, drag: the control id
    std::u16string text;  // select by text, type, file: the text or path
    int index = -1;       // select by position (#n) when not negative
    UINT key = 0;         // key: the virtual key (VK_TAB, ...)
    bool shift = false;   // key: modifiers held
    bool control_key = false;
    bool alt = false;
    int value = 0;        // drag: the position; answer: the button id
    bool cancel = false;  // file: the user cancels
};

// One line of the text form; nothing for a blank or comment line (error left empty) and for
// a malformed line (error says why).
KV_API std::optional<InputEvent> parse_input_line(std::string_view line, std::string& error);
// A whole script, one event a line; false with "line N: ..." in error for the first bad line.
KV_API bool parse_input_script(std::string_view text, std::vector<InputEvent>& events, std::string& error);
// The text form of an event (parse_input_line reads it back).
KV_API std::string format_input_event(const InputEvent& event);

// Gives the dialog one event as a person would, then lets the dialog paint (paint_window).
// answer and file events are not for a dialog: the backend queues them. False when the
// event cannot be given: no such control, a hidden or disabled control, a list without the
// entry, a slider position outside its range.
KV_API bool apply_input(HWND dialog, const InputEvent& event);

}  // namespace kvwin
