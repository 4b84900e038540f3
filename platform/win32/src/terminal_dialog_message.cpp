// Message boxes and common file dialogs as terminal screens, shown over the dialog that asks.
#include <algorithm>
#include <cwctype>
#include <optional>
#include <string>
#include <vector>

#ifndef NCURSES_WIDECHAR
// Setting NCURSES_WIDECHAR before curses.h is what makes the wide-character calls such as get_wch
// available below.
#define NCURSES_WIDECHAR 1
#endif
#include <curses.h>

#include "terminal_dialog.h"
#include "terminal_dialog_screen.h"
#include "win32/display.h"
#include "win32/window.h"

namespace kvwin::detail {

namespace {

// The first character of each label doubles as the button's keyboard letter in
// terminal_message_box; an id not listed here shows as "?".
const char16_t* button_label(int id)
{
    switch (id) {
    case IDOK: return u"OK";
    case IDCANCEL: return u"Cancel";
    case IDABORT: return u"Abort";
    case IDRETRY: return u"Retry";
    case IDIGNORE: return u"Ignore";
    case IDYES: return u"Yes";
    case IDNO: return u"No";
    case IDTRYAGAIN: return u"Try Again";
    case IDCONTINUE: return u"Continue";
    case IDHELP: return u"Help";
    default: return u"?";
    }
}

// The text in lines of at most `width` cells, broken at spaces where it can be.
std::vector<std::u16string> wrap(const std::u16string& text, int width)
{
    std::vector<std::u16string> lines;
    std::u16string line;
    std::u16string word;
    // If the word plus one separating space would overflow, the current line is emitted first.
    // Example: width 10, line "hello" (5 cells), word "world!" (6 cells): 5+1+6 is 12, which is
    // over 10, so "hello" is pushed and "world!" starts a new line. A word wider than width is cut
    // into pieces of width code units, each its own line.
    const auto flush_word = [&] {
        if (!line.empty() && text_cells(line) + 1 + text_cells(word) > width) {
            lines.push_back(line);
            line.clear();
        }
        while (text_cells(word) > width) {
            lines.push_back(word.substr(0, static_cast<std::size_t>(width)));
            word.erase(0, static_cast<std::size_t>(width));
        }
        line += (line.empty() ? u"" : u" ") + word;
        word.clear();
    };
    for (char16_t c : text) {
        // Carriage returns are dropped, so CRLF text breaks once per line, the same as LF text.
        if (c == u'\r') {
            continue;
        }
        if (c == u' ' || c == u'\n') {
            flush_word();
            if (c == u'\n') {
                // A newline closes the line even when it is empty, so blank lines in the text
                // survive as empty lines.
                lines.push_back(line);
                line.clear();
            }
            continue;
        }
        word.push_back(c);
    }
    flush_word();
    // The last line is always pushed, so even empty text yields one (empty) line.
    lines.push_back(line);
    return lines;
}

// A framed box in the middle of the screen; answers its top row and left column.
void centred_box(int height, int width, const std::u16string& title, int& top, int& left)
{
    // The spare rows and columns are split evenly; when the box is larger than the screen, the
    // offset clamps at zero instead of going negative.
    top = std::max(0, (LINES - height) / 2);
    left = std::max(0, (COLS - width) / 2);
    clear_cells(top, left, height, width);
    put_frame(top, left, height, width, title);
}

}  // namespace

// When no terminal session can be opened, the box is never shown and the caller gets the style's
// default button, as if it had been accepted at once.
int terminal_message_box(const std::u16string& text, const std::u16string& caption, UINT style)
{
    TerminalSession session;
    const int fallback = message_box_default_button(style);
    if (!session.active()) {
        return fallback;
    }
    std::vector<int> buttons = message_box_buttons(style);
    const auto found = std::find(buttons.begin(), buttons.end(), fallback);
    // Focus starts on the default button, or on the first button if the default is not among them.
    int chosen = found == buttons.end() ? 0 : static_cast<int>(found - buttons.begin());
    // Escape is honoured only when there is a Cancel button, or when a single button makes the
    // answer unambiguous.
    const bool can_escape = std::find(buttons.begin(), buttons.end(), IDCANCEL) != buttons.end() || buttons.size() == 1;

    for (;;) {
        // Recomputed on every pass so a resized screen is followed. Example: COLS 80 and a 10-cell
        // caption gives max(18, 40) = 40, clamped to [20, 78], so 40.
        const int width = std::clamp(std::max(text_cells(caption) + 8, 40), 20, std::max(20, COLS - 2));
        const std::vector<std::u16string> lines = wrap(text, width - 4);
        // The rows are the frame, the text, one blank row and the button row. On a short screen
        // the height caps at LINES, and the loop below then draws only the text lines that fit.
        const int height = std::min(static_cast<int>(lines.size()) + 4, std::max(5, LINES));
        int top = 0;
        int left = 0;
        centred_box(height, width, caption, top, left);
        for (int i = 0; i < height - 4; ++i) {
            put_text(top + 1 + i, left + 2, width - 4, lines[static_cast<std::size_t>(i)]);
        }
        std::u16string row;
        std::vector<int> starts;
        for (int id : buttons) {
            // Each button is laid out as "[Label]" plus two spaces; starts keeps each one's cell
            // offset so it can be drawn separately with its own look.
            starts.push_back(text_cells(row));
            row += u'[' + std::u16string(button_label(id)) + u"]  ";
        }
        const int row_left = left + std::max(2, (width - text_cells(row)) / 2);
        for (std::size_t i = 0; i < buttons.size(); ++i) {
            put_text(top + height - 2, row_left + starts[i], width,
                     u'[' + std::u16string(button_label(buttons[i])) + u"]",
                     static_cast<int>(i) == chosen ? Look::focus : Look::normal);
        }
        curs_set(0);
        refresh();

        wint_t key = 0;
        const int kind = get_wch(&key);
        // A read failure answers the default button instead of looping.
        if (kind == ERR) {
            return fallback;
        }
        const int count = static_cast<int>(buttons.size());
        if ((kind == KEY_CODE_YES && (key == KEY_RIGHT || key == KEY_DOWN)) || key == L'\t') {
            chosen = (chosen + 1) % count;
        } else if (kind == KEY_CODE_YES && (key == KEY_LEFT || key == KEY_UP || key == KEY_BTAB)) {
            // Adding count before taking the modulus keeps the index non-negative: with 3 buttons
            // and chosen 0, (0+3-1)%3 = 2, the last button.
            chosen = (chosen + count - 1) % count;
        } else if (key == L'\r' || key == L'\n' || key == L' ' || (kind == KEY_CODE_YES && key == KEY_ENTER)) {
            return buttons[static_cast<std::size_t>(chosen)];
        } else if (kind != KEY_CODE_YES && key == 0x1B && can_escape) {
            return buttons.size() == 1 ? buttons.front() : IDCANCEL;
        } else if (kind != KEY_CODE_YES) {
            // The first letter of a button chooses it, as its access key does.
            for (int id : buttons) {
                // Comparison is case-insensitive and the first match in button order wins; keys
                // that match nothing just redraw.
                if (std::towlower(static_cast<wint_t>(button_label(id)[0])) == std::towlower(key)) {
                    return id;
                }
            }
        }
    }
}

std::optional<std::u16string> terminal_file_dialog(const FileDialogRequest& request)
{
    TerminalSession session;
    // Without a terminal session, the result is the same as a cancel.
    if (!session.active()) {
        return std::nullopt;
    }
    std::u16string path = request.initial_folder;
    // A separator is added only between a non-empty folder and the name, and the caret starts at
    // the end of the joined text.
    if (!path.empty() && path.back() != u'/' && path.back() != u'\\') {
        path += u'/';
    }
    path += request.file_name;
    std::size_t caret = path.size();
    const std::u16string title =
        !request.title.empty() ? request.title : std::u16string(request.save ? u"Save As" : u"Open");

    for (;;) {
        const int width = std::max(20, std::min(COLS - 2, 100));
        // At most three filters are listed; any further filters are not shown.
        const int height = 8 + static_cast<int>(std::min<std::size_t>(request.filters.size(), 3));
        int top = 0;
        int left = 0;
        centred_box(height, width, title, top, left);
        put_ascii(top + 1, left + 2, width - 4,
                  request.save ? "File name to save (folder and name):" : "File to open (folder and name):");
        const int field = width - 4;
        // The field scrolls horizontally. Example: field 36 and caret 40 gives first 5, so the
        // caret sits in the field's last cell.
        const std::size_t first =
            caret >= static_cast<std::size_t>(field) ? caret - static_cast<std::size_t>(field) + 1 : 0;
        std::u16string shown = path.substr(first);
        // Text shorter than the field is padded with underscores to show the entry area.
        shown.resize(std::max<std::size_t>(static_cast<std::size_t>(field), shown.size()), u'_');
        put_text(top + 3, left + 2, field, shown, Look::focus);
        int row = top + 5;
        for (std::size_t i = 0; i < request.filters.size() && i < 3; ++i) {
            put_text(row++, left + 2, field, request.filters[i].first + u"  (" + request.filters[i].second + u")",
                     Look::dim);
        }
        put_ascii(top + height - 2, left + 2, field, "Enter accept   Esc cancel");
        curs_set(1);
        move(top + 3, left + 2 + static_cast<int>(caret - first));
        refresh();

        wint_t key = 0;
        const int kind = get_wch(&key);
        if (kind == ERR || (kind != KEY_CODE_YES && key == 0x1B)) {
            curs_set(0);
            return std::nullopt;
        }
        if (key == L'\r' || key == L'\n' || (kind == KEY_CODE_YES && key == KEY_ENTER)) {
            curs_set(0);
            // Enter on an empty path is ignored and the dialog stays open.
            if (path.empty()) {
                continue;
            }
            return path;
        }
        if (kind == KEY_CODE_YES) {
            switch (key) {
            case KEY_LEFT: caret = caret > 0 ? caret - 1 : 0; break;
            case KEY_RIGHT: caret = std::min(path.size(), caret + 1); break;
            case KEY_HOME: caret = 0; break;
            case KEY_END: caret = path.size(); break;
            case KEY_BACKSPACE:
                if (caret > 0)
                    path.erase(--caret, 1);
                break;
            case KEY_DC:
                if (caret < path.size())
                    path.erase(caret, 1);
                break;
            default: break;
            }
            continue;
        }
        // DEL and BS arriving as plain characters erase before the caret, like KEY_BACKSPACE.
        if (key == 0x7F || key == 0x08) {
            if (caret > 0)
                path.erase(--caret, 1);
        } else if (key >= 0x20 && key < 0x10000) {
            path.insert(caret++, 1, static_cast<char16_t>(key));
        }
    }
}

}  // namespace kvwin::detail
