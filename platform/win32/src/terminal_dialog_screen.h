// The ncurses session behind the terminal screens, and the few drawing calls the dialog and
// message-box screens share. Wide-character ncurses: texts are UTF-16 here, converted once.
#pragma once

#include <string>

#include "win32/types.h"

namespace kvwin::detail {

// Opens the session for one screen (the first opens ncurses on standard input and output);
// closes it when the last screen goes. active() is false when the terminal cannot be used.
class TerminalSession {
public:
    TerminalSession();
    ~TerminalSession();
    TerminalSession(const TerminalSession&) = delete;
    TerminalSession& operator=(const TerminalSession&) = delete;

    bool active() const { return active_; }
    static bool open();

private:
    bool active_ = false;
};

// Text attributes of the screens.
enum class Look { normal, bold, dim, focus, frame, title };

// Limits the drawing calls below to a rectangle of cells while it lives (the whole terminal
// otherwise), so that a dialog scrolled up, down or sideways shows its controls only inside its
// frame. Clips nest: an inner one is cut to the outer one.
class CellClip {
public:
    CellClip(int top, int left, int height, int width);
    ~CellClip();
    CellClip(const CellClip&) = delete;
    CellClip& operator=(const CellClip&) = delete;

private:
    int saved_[4];
};

// Writes text at a cell, cut to `width` cells and to the clip: cells left of it are skipped,
// cells right of it cut. Answers the cells written.
int put_text(int row, int col, int width, const std::u16string& text, Look look = Look::normal);
// The same for ASCII text of the screens themselves.
int put_ascii(int row, int col, int width, const char* text, Look look = Look::normal);
// A frame of lines; the title, when given, on the top line.
void put_frame(int top, int left, int height, int width, const std::u16string& title, Look look = Look::frame);
// `width` cells of a solid colour (0x00BBGGRR), the nearest the terminal has; on a terminal
// without colours two letters that name the nearest plain colour ("Wh", "Rd", "Gy", ...).
void put_swatch(int row, int col, int width, COLORREF color);
// Clears the cells of a rectangle.
void clear_cells(int top, int left, int height, int width);

// The terminal's size in cells.
int screen_rows();
int screen_cols();

// Display width of a text in cells.
int text_cells(const std::u16string& text);

}  // namespace kvwin::detail
