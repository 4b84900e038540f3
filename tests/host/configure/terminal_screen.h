// What a terminal shows after a program's output, read the way a terminal emulator shows it
// (libvterm): the character of every cell and whether it is in reverse video, the look of the
// focused control on the dialog screens.
#pragma once

#include <string>
#include <vector>

namespace kvtest {

class TerminalScreen {
public:
    TerminalScreen(const std::string& output, int rows, int cols);

    // The characters of a row, one a cell; a blank cell is a space.
    const std::u32string& row(int r) const { return rows_[static_cast<std::size_t>(r)]; }
    int rows() const { return static_cast<int>(rows_.size()); }
    // The characters shown in reverse video, row after row.
    std::u32string reversed() const;
    // Every row, as UTF-8 lines, for a failure's message.
    std::string text() const;

    bool operator==(const TerminalScreen& other) const { return rows_ == other.rows_ && reverse_ == other.reverse_; }
    bool operator!=(const TerminalScreen& other) const { return !(*this == other); }

private:
    std::vector<std::u32string> rows_;
    std::vector<std::vector<bool>> reverse_;
};

}  // namespace kvtest
