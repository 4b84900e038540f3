// The ncurses session of the terminal screens and their drawing calls.
#include "terminal_dialog_screen.h"

#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <clocale>
#include <cstring>
#include <cwchar>
#include <iterator>
#include <map>

#ifndef NCURSES_WIDECHAR
#define NCURSES_WIDECHAR 1
#endif
#include <curses.h>
#include <term.h>

#include "terminal_dialog.h"

namespace kvwin::detail {

namespace {

// The first TerminalSession sets this to 1 and each nested one adds one. The destructor that
// brings it back to 0 ends ncurses, so all nested screens share one ncurses screen.
int g_depth = 0;  // screens open; ncurses is up while it is above 0
// The screen made by newterm, kept so that the last session can hand it to delscreen.
SCREEN* g_screen = nullptr;
// The terminal modes as they were before ncurses changed them, written back by
// restore_terminal_after_signal. The flag below says whether tcgetattr succeeded, so modes that
// were never read are never written back.
termios g_saved_modes{};
bool g_have_saved_modes = false;
// The drawing clip, in cells: top, left, bottom, right (exclusive); -1 for no limit.
int g_clip[4] = {-1, -1, -1, -1};
// What puts the terminal back without ncurses (leave the alternate screen, plain text, show
// the cursor), built while the session opens so that a signal handler only writes it.
char g_reset[256] = {};
// Bytes in use in g_reset. It is set back to 0 each time a session opens, so a reopened session
// builds the sequence again rather than appending to the old one.
std::size_t g_reset_length = 0;

// Looks up a terminfo string capability and appends it to g_reset. tigetstr answers null for an
// absent capability and (char*)-1 for a name that is not a string capability; both are skipped. A
// sequence that would bring the total to 256 bytes or more is dropped whole, so g_reset never ends
// in a partial sequence.
void append_reset(const char* capability)
{
    char* sequence = tigetstr(const_cast<char*>(capability));
    if (sequence == nullptr || sequence == reinterpret_cast<char*>(-1)) {
        return;
    }
    const std::size_t length = std::strlen(sequence);
    if (g_reset_length + length < sizeof g_reset) {
        std::memcpy(g_reset + g_reset_length, sequence, length);
        g_reset_length += length;
    }
}

// ncurses writes wide characters only in a locale whose texts are UTF-8.
void use_utf8_locale()
{
    // setlocale with "" takes the locale from the environment. When that fails, or the name
    // contains neither "UTF-8" nor "utf8", C.UTF-8 is tried instead; that second result is not
    // checked.
    const char* chosen = std::setlocale(LC_CTYPE, "");
    if (chosen == nullptr || (std::strstr(chosen, "UTF-8") == nullptr && std::strstr(chosen, "utf8") == nullptr)) {
        std::setlocale(LC_CTYPE, "C.UTF-8");
    }
}

// Converts UTF-16 to one wchar_t per code point, joining surrogate pairs. For example 0xD83D
// 0xDE00 gives 0x10000 + (0x3D << 10) + 0x200 = 0x1F600. An unpaired surrogate becomes U+FFFD, and
// controls below 0x20 and 0x7F become spaces, so ncurses never receives a control character. The
// result can be shorter than the input.
std::wstring wide(const std::u16string& text)
{
    std::wstring out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        char32_t c = text[i];
        if (c >= 0xD800 && c < 0xDC00 && i + 1 < text.size() && text[i + 1] >= 0xDC00 && text[i + 1] < 0xE000) {
            c = 0x10000 + ((c - 0xD800) << 10) + (text[++i] - 0xDC00);
        } else if (c >= 0xD800 && c < 0xE000) {
            c = 0xFFFD;
        }
        out.push_back(c < 0x20 || c == 0x7F ? L' ' : static_cast<wchar_t>(c));
    }
    return out;
}

// wcwidth answers -1 for characters it cannot print; those count as one cell so that widths never
// go negative. Combining characters keep their width of 0.
int cells_of(wchar_t c)
{
    const int w = wcwidth(c);
    return w < 0 ? 1 : w;
}

struct Bounds {
    int top, left, bottom, right;  // bottom and right exclusive
};

// Where drawing may reach now: the terminal, cut to the clip.
Bounds drawable()
{
    // LINES and COLS are ncurses' current terminal size.
    Bounds b{0, 0, LINES, COLS};
    // With a clip set, the result is the intersection. For example, a clip {2, 5, 30, 100} on a
    // 24x80 terminal gives {2, 5, 24, 80}.
    if (g_clip[0] >= 0) {
        b = Bounds{std::max(b.top, g_clip[0]), std::max(b.left, g_clip[1]), std::min(b.bottom, g_clip[2]),
                   std::min(b.right, g_clip[3])};
    }
    return b;
}

// Half-open ranges: bottom and right are not drawable.
bool drawable_cell(const Bounds& b, int row, int col)
{
    return row >= b.top && row < b.bottom && col >= b.left && col < b.right;
}

// Pairs 1 to 3 are set up when the session opens. Swatch pairs are numbered from 8 upward. Pair 0
// is ncurses' default pair.
enum Pair : short { kPairFrame = 1, kPairTitle = 2, kPairFocus = 3, kFirstSwatchPair = 8 };

// Maps a Look to attributes and a colour pair. Pairs are used only when the terminal has colours;
// otherwise 0 is used, so a monochrome terminal still gets bold, dim or reverse, and the frame
// look is plain there. Each drawing call ends by setting Look::normal again.
void set_look(Look look)
{
    attr_t attributes = A_NORMAL;
    short pair = 0;
    switch (look) {
    case Look::normal: break;
    case Look::bold: attributes = A_BOLD; break;
    case Look::dim: attributes = A_DIM; break;
    case Look::focus:
        attributes = A_REVERSE;
        pair = has_colors() ? kPairFocus : 0;
        break;
    case Look::frame: pair = has_colors() ? kPairFrame : 0; break;
    case Look::title:
        attributes = A_BOLD;
        pair = has_colors() ? kPairTitle : 0;
        break;
    }
    attr_set(attributes, pair, nullptr);
}

struct Rgb {
    int r, g, b;
};

// A COLORREF holds red in the low byte, green in the next and blue in the third. For example,
// 0x0080FF20 gives r=0x20, g=0xFF, b=0x80.
Rgb rgb_of(COLORREF color)
{
    return {static_cast<int>(color & 0xFF), static_cast<int>((color >> 8) & 0xFF),
            static_cast<int>((color >> 16) & 0xFF)};
}

int distance(const Rgb& a, const Rgb& b)
{
    // Squared distance: enough for comparing nearness without a square root. The largest value,
    // 3*255*255 = 195075, fits an int.
    return (a.r - b.r) * (a.r - b.r) + (a.g - b.g) * (a.g - b.g) + (a.b - b.b) * (a.b - b.b);
}

// The sixteen basic colours as xterm shows them by default.
constexpr Rgb kBasicColors[16] = {{0, 0, 0},       {205, 0, 0},   {0, 205, 0},   {205, 205, 0},
                                  {0, 0, 238},     {205, 0, 205}, {0, 205, 205}, {229, 229, 229},
                                  {127, 127, 127}, {255, 0, 0},   {0, 255, 0},   {255, 255, 0},
                                  {92, 92, 255},   {255, 0, 255}, {0, 255, 255}, {255, 255, 255}};

// Colour n of a 256-colour terminal: the basic sixteen, a 6x6x6 cube, then 24 greys.
Rgb xterm_color(int n)
{
    if (n < 16)
        return kBasicColors[n];
    if (n >= 232) {
        // The 24 greys run from 8 at n=232 to 8 + 10*23 = 238 at n=255.
        const int grey = 8 + 10 * (n - 232);
        return {grey, grey, grey};
    }
    constexpr int kLevels[6] = {0, 95, 135, 175, 215, 255};
    const int cube = n - 16;
    // Each cube index splits into red, green and blue digits in base 6. For example, n=196 gives
    // cube=180: 180/36=5 gives 255, (180/6)%6=0 gives 0, 180%6=0 gives 0, so the colour is
    // 255,0,0.
    return {kLevels[cube / 36], kLevels[(cube / 6) % 6], kLevels[cube % 6]};
}

// The terminal colour nearest to an RGB colour. A 256-colour terminal offers its cube and
// greys (the basic sixteen are often changed by the person's theme); others their basic
// eight or sixteen.
short terminal_color(COLORREF color)
{
    const Rgb want = rgb_of(color);
    // With 256 colours, only indexes 16 to 255 are searched. Otherwise the basic sixteen or the
    // basic eight are searched.
    const int first = COLORS >= 256 ? 16 : 0;
    const int end = COLORS >= 256 ? 256 : COLORS >= 16 ? 16 : 8;
    int best = first;
    for (int n = first; n < end; ++n) {
        // The strict < keeps the earliest of equally near colours.
        best = distance(want, xterm_color(n)) < distance(want, xterm_color(best)) ? n : best;
    }
    return static_cast<short>(best);
}

// Two letters for a colour on a terminal without colours: the nearest of a few plain names.
const char* color_marker(COLORREF color)
{
    struct Named {
        Rgb rgb;
        const char* marker;
    };
    static constexpr Named kNames[] = {{{255, 255, 255}, "Wh"}, {{0, 0, 0}, "Bk"},     {{255, 0, 0}, "Rd"},
                                       {{255, 255, 0}, "Ye"},   {{0, 255, 0}, "Gn"},   {{0, 255, 255}, "Cy"},
                                       {{0, 0, 255}, "Bu"},     {{255, 0, 255}, "Mg"}, {{128, 128, 128}, "Gy"}};
    const Rgb want = rgb_of(color);
    const Named* best = &kNames[0];
    for (const Named& named : kNames) {
        // The nearest name wins, with the first one kept on a tie. For example, (200,200,200) is
        // 9075 from white and 15552 from grey, so it gives "Wh".
        best = distance(want, named.rgb) < distance(want, best->rgb) ? &named : best;
    }
    return best->marker;
}

// Colour pairs made for swatches in this session, by terminal colour.
std::map<short, short> g_swatch_pairs;

// Gives one pair per terminal colour, with foreground and background both that colour, so that a
// space prints as a solid block. New pairs take consecutive numbers from 8, so the third distinct
// colour gets pair 10. Past COLOR_PAIRS or the short limit, the answer is 0, the default pair.
short swatch_pair(COLORREF color)
{
    const short terminal = terminal_color(color);
    const auto found = g_swatch_pairs.find(terminal);
    if (found != g_swatch_pairs.end()) {
        return found->second;
    }
    const int next = kFirstSwatchPair + static_cast<int>(g_swatch_pairs.size());
    if (next >= COLOR_PAIRS || next > 0x7FFF) {
        return 0;
    }
    init_pair(static_cast<short>(next), terminal, terminal);
    g_swatch_pairs.emplace(terminal, static_cast<short>(next));
    return static_cast<short>(next);
}

}  // namespace

bool terminal_screens_possible()
{
    // Keys are read from standard input and the screen is drawn on standard output, so both must
    // be terminals.
    return isatty(STDIN_FILENO) != 0 && isatty(STDOUT_FILENO) != 0;
}

bool terminal_screen_active()
{
    return g_depth > 0;
}

bool TerminalSession::open()
{
    // Reports the shared depth, not whether this object took part.
    return g_depth > 0;
}

TerminalSession::TerminalSession()
{
    // Nested screens only count; the running ncurses screen is reused as it is.
    if (g_depth > 0) {
        ++g_depth;
        active_ = true;
        return;
    }
    // Without a terminal, active_ stays false and g_depth stays 0, so the destructor does nothing.
    if (!terminal_screens_possible()) {
        return;
    }
    // The modes are read before newterm changes them.
    g_have_saved_modes = tcgetattr(STDIN_FILENO, &g_saved_modes) == 0;
    use_utf8_locale();
    // A null type makes newterm use the TERM environment variable. On failure, active_ stays false
    // and nothing is counted.
    g_screen = newterm(nullptr, stdout, stdin);
    if (g_screen == nullptr) {
        return;
    }
    set_term(g_screen);
    g_reset_length = 0;
    // The order is plain attributes, then the visible cursor, then leaving the alternate screen.
    append_reset("sgr0");
    append_reset("cnorm");
    append_reset("rmcup");
    cbreak();  // Ctrl-C still stops the program
    noecho();
    // nonl stops ncurses from translating Return into newline on input.
    nonl();
    // Arrow and function keys arrive as single KEY_ codes.
    keypad(stdscr, TRUE);
    // A lone Escape is reported after 25 ms instead of ncurses' longer default wait.
    set_escdelay(25);
    curs_set(0);
    g_swatch_pairs.clear();  // a new screen has none of an earlier one's pairs
    if (has_colors()) {
        start_color();
        // Lets -1 in the pairs below stand for the terminal's own default colour.
        use_default_colors();
        init_pair(kPairFrame, COLOR_CYAN, -1);
        init_pair(kPairTitle, COLOR_YELLOW, -1);
        init_pair(kPairFocus, COLOR_BLACK, COLOR_CYAN);
    }
    // The depth is set only after the whole setup has succeeded.
    g_depth = 1;
    active_ = true;
}

TerminalSession::~TerminalSession()
{
    // An inactive session was never counted, so it must not decrement. Among active ones, only the
    // last to go ends ncurses.
    if (!active_ || --g_depth > 0) {
        return;
    }
    endwin();
    delscreen(g_screen);
    g_screen = nullptr;
}

void restore_terminal_after_signal() noexcept
{
    // Uses only write and tcsetattr, on data prepared when the session opened, so it can run
    // inside a signal handler. Outside a session it does nothing.
    if (g_depth <= 0) {
        return;
    }
    ssize_t ignored = write(STDOUT_FILENO, g_reset, g_reset_length);
    (void)ignored;
    if (g_have_saved_modes) {
        tcsetattr(STDIN_FILENO, TCSANOW, &g_saved_modes);
    }
}

int screen_rows()
{
    return LINES;
}
int screen_cols()
{
    return COLS;
}

int text_cells(const std::u16string& text)
{
    int cells = 0;
    // Sums cells_of over the converted text, so a control counts as one cell (it becomes a space)
    // and a surrogate pair counts as one character.
    for (wchar_t c : wide(text)) {
        cells += cells_of(c);
    }
    return cells;
}

CellClip::CellClip(int top, int left, int height, int width)
{
    // The current clip is saved so the destructor can restore it. Negative heights and widths
    // count as zero.
    std::copy(std::begin(g_clip), std::end(g_clip), saved_);
    const int bottom = top + std::max(0, height);
    const int right = left + std::max(0, width);
    // With no clip yet, the rectangle is taken as it is.
    if (g_clip[0] < 0) {
        g_clip[0] = top;
        g_clip[1] = left;
        g_clip[2] = bottom;
        g_clip[3] = right;
        return;
    }
    // For a nested clip, the rectangles intersect. For example, outer {0,0,10,40} and inner top 5,
    // left 10, height 20, width 10 give {5,10,10,20}.
    g_clip[0] = std::max(g_clip[0], top);
    g_clip[1] = std::max(g_clip[1], left);
    // Bottom and right are kept no lower than the new top and left, so disjoint rectangles give an
    // empty clip rather than an inverted one.
    g_clip[2] = std::max(g_clip[0], std::min(g_clip[2], bottom));
    g_clip[3] = std::max(g_clip[1], std::min(g_clip[3], right));
}

CellClip::~CellClip()
{
    // Restoring the saved clip undoes nesting correctly only when clips end in reverse order of
    // creation, as scoped objects do.
    std::copy(std::begin(saved_), std::end(saved_), g_clip);
}

// Walks the characters from col, skipping any that start left of the clip and stopping at the
// first that would cross end. For example, col=3, width 5, clip left 5 and text "abcdefg" give end
// 8: a and b are skipped, c, d and e are drawn from cell 5, and f would need cell 8, so the answer
// is 3.
int put_text(int row, int col, int width, const std::u16string& text, Look look)
{
    const Bounds b = drawable();
    if (row < b.top || row >= b.bottom || width <= 0) {
        return 0;
    }
    const int end = std::min(col + width, b.right);
    std::wstring shown;
    int first = -1;
    int cells = 0;
    for (wchar_t c : wide(text)) {
        const int w = cells_of(c);
        // This check also keeps a double-width character from being split at the right edge; it is
        // left out whole.
        if (col + w > end) {
            break;
        }
        // A double-width character that starts just left of the clip is skipped whole, leaving its
        // visible cell unwritten.
        if (col >= b.left) {
            first = first < 0 ? col : first;
            shown.push_back(c);
            cells += w;
        }
        col += w;
    }
    if (shown.empty()) {
        return 0;
    }
    set_look(look);
    // Draws the shown characters in one call, from the first shown cell; the count is in wchar_t
    // units, not cells.
    mvaddnwstr(row, first, shown.c_str(), static_cast<int>(shown.size()));
    set_look(Look::normal);
    return cells;
}

int put_ascii(int row, int col, int width, const char* text, Look look)
{
    std::u16string wide_text;
    for (const char* c = text; *c != '\0'; ++c) {
        // Each byte becomes the UTF-16 unit of the same value, so bytes above 0x7F show as Latin-1
        // characters.
        wide_text.push_back(static_cast<unsigned char>(*c));
    }
    return put_text(row, col, width, wide_text, look);
}

void put_frame(int top, int left, int height, int width, const std::u16string& title, Look look)
{
    // A frame needs at least two rows and two columns to have its corners.
    if (height < 2 || width < 2) {
        return;
    }
    const int bottom = top + height - 1;
    const int right = left + width - 1;
    const Bounds b = drawable();
    set_look(look);
    for (int col = left + 1; col < right; ++col) {
        for (int row : {top, bottom}) {
            // Each cell is checked against the clip, so a frame that is partly scrolled out still
            // draws its visible part.
            if (drawable_cell(b, row, col)) {
                mvaddch(row, col, ACS_HLINE);
            }
        }
    }
    for (int row = top + 1; row < bottom; ++row) {
        for (int col : {left, right}) {
            if (drawable_cell(b, row, col)) {
                mvaddch(row, col, ACS_VLINE);
            }
        }
    }
    const struct {
        int row, col;
        chtype corner;
    } corners[] = {{top, left, ACS_ULCORNER},
                   {top, right, ACS_URCORNER},
                   {bottom, left, ACS_LLCORNER},
                   {bottom, right, ACS_LRCORNER}};
    for (const auto& c : corners) {
        if (drawable_cell(b, c.row, c.col)) {
            mvaddch(c.row, c.col, c.corner);
        }
    }
    set_look(Look::normal);
    // The title is padded with a space on each side and starts two cells in, cut to width-4 cells
    // so it never reaches a corner. For example, width 10 leaves cells left+2 to left+7, with the
    // corner at left+9. The frame look draws its title in the title look.
    if (!title.empty() && width > 4) {
        put_text(top, left + 2, width - 4, u" " + title + u" ", look == Look::frame ? Look::title : look);
    }
}

void put_swatch(int row, int col, int width, COLORREF color)
{
    // Without colours, put_ascii cuts the two-letter marker to width.
    if (!has_colors()) {
        put_ascii(row, col, width, color_marker(color));
        return;
    }
    const short pair = swatch_pair(color);
    const Bounds b = drawable();
    // When pairs have run out, pair is 0 and the swatch shows as plain spaces.
    attr_set(A_NORMAL, pair, nullptr);
    for (int i = 0; i < width; ++i) {
        if (drawable_cell(b, row, col + i)) {
            mvaddch(row, col + i, ' ');
        }
    }
    set_look(Look::normal);
}

// Writes spaces with the attributes current at the call. The drawing calls above each end by
// setting Look::normal.
void clear_cells(int top, int left, int height, int width)
{
    const Bounds b = drawable();
    for (int row = top; row < top + height; ++row) {
        for (int col = left; col < left + width; ++col) {
            if (drawable_cell(b, row, col)) {
                mvaddch(row, col, ' ');
            }
        }
    }
}

}  // namespace kvwin::detail
