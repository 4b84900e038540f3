/*
 * Replays a program's captured terminal output through libvterm on a screen of the given size,
 * then copies each cell's first character and reverse-video flag into two parallel row tables.
 * reversed() and text() read only those tables, so the emulator is released before the constructor
 * returns.
 */
#include "terminal_screen.h"

#include <vterm.h>

#include <memory>

#include "win32/text.h"

namespace kvtest {

TerminalScreen::TerminalScreen(const std::string& output, int rows, int cols)
{
    // The unique_ptr frees the emulator on every exit, including an exception thrown while the
    // tables are filled.
    const std::unique_ptr<VTerm, void (*)(VTerm*)> terminal(vterm_new(rows, cols), vterm_free);
    vterm_set_utf8(terminal.get(), 1);
    VTermScreen* screen = vterm_obtain_screen(terminal.get());
    vterm_screen_reset(screen, 1);
    vterm_input_write(terminal.get(), output.data(), output.size());
    for (int r = 0; r < rows; ++r) {
        std::u32string text;
        std::vector<bool> reverse;
        for (int c = 0; c < cols; ++c) {
            VTermScreenCell cell{};
            vterm_screen_get_cell(screen, VTermPos{r, c}, &cell);
            // An empty cell reports zero; storing a space keeps every row exactly cols characters
            // long.
            text.push_back(cell.chars[0] == 0 ? U' ' : static_cast<char32_t>(cell.chars[0]));
            reverse.push_back(cell.attrs.reverse != 0);
        }
        rows_.push_back(std::move(text));
        reverse_.push_back(std::move(reverse));
    }
}

std::u32string TerminalScreen::reversed() const
{
    std::u32string shown;
    for (std::size_t r = 0; r < rows_.size(); ++r) {
        for (std::size_t c = 0; c < rows_[r].size(); ++c) {
            if (reverse_[r][c]) {
                shown.push_back(rows_[r][c]);
            }
        }
    }
    return shown;
}

std::string TerminalScreen::text() const
{
    std::string lines;
    for (const std::u32string& row : rows_) {
        // A terminal's cells hold characters of the basic plane only.
        lines += kvwin::to_utf8(std::u16string(row.begin(), row.end())) + "\n";
    }
    return lines;
}

}  // namespace kvtest
