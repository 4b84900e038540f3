// Input events: their one-line text form and how a person's event reaches a dialog.
#include <array>
#include <cctype>
#include <charconv>
#include <string>

#include "window_internal.h"
#include "win32/input.h"
#include "win32/text.h"

namespace kvwin {

namespace {

// Pairs a spelling used in the one-line text form with its numeric value; both tables below are
// searched in order, so the first entry for a name or a value wins.
struct Name {
    const char* name;
    int value;
};

// Several spellings share one virtual-key value (Enter and Return, PgUp and PageUp, Backspace and
// Back). Parsing accepts any of them, while formatting writes the first one listed, so VK_RETURN
// comes back as "Enter" and VK_BACK as "Backspace".
constexpr std::array<Name, 24> kKeys{{
    {"Tab", VK_TAB},      {"Enter", VK_RETURN},  {"Return", VK_RETURN}, {"Escape", VK_ESCAPE},  {"Esc", VK_ESCAPE},
    {"Space", VK_SPACE},  {"F1", VK_F1},         {"F4", VK_F4},         {"Left", VK_LEFT},      {"Right", VK_RIGHT},
    {"Up", VK_UP},        {"Down", VK_DOWN},     {"Home", VK_HOME},     {"End", VK_END},        {"PgUp", VK_PRIOR},
    {"PageUp", VK_PRIOR}, {"PgDn", VK_NEXT},     {"PageDown", VK_NEXT}, {"Backspace", VK_BACK}, {"Delete", VK_DELETE},
    {"Del", VK_DELETE},   {"Insert", VK_INSERT}, {"Ins", VK_INSERT},    {"Back", VK_BACK},
}};

constexpr std::array<Name, 11> kButtons{{
    {"IDOK", IDOK},
    {"IDCANCEL", IDCANCEL},
    {"IDABORT", IDABORT},
    {"IDRETRY", IDRETRY},
    {"IDIGNORE", IDIGNORE},
    {"IDYES", IDYES},
    {"IDNO", IDNO},
    {"IDCLOSE", IDCLOSE},
    {"IDHELP", IDHELP},
    {"IDTRYAGAIN", IDTRYAGAIN},
    {"IDCONTINUE", IDCONTINUE},
}};

// Verbs are matched without regard to case, and the spelling stored here is what parse_verb
// compares against exactly.
constexpr std::array<const char*, 8> kVerbs{"click", "select", "type", "key", "drag", "close", "answer", "file"};

// Compares two words letter by letter, ignoring case. Words of different lengths never match.
bool same_word(std::string_view a, std::string_view b)
{
    if (a.size() != b.size()) {
        return false;
    }
    for (std::size_t i = 0; i < a.size(); ++i) {
        // The cast to unsigned char keeps bytes above 0x7F (UTF-8 letters) out of the negative
        // range, which std::tolower does not accept.
        if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i]))) {
            return false;
        }
    }
    return true;
}

// Finds the value for a word, ignoring case; nullopt when the table has no such spelling.
template <std::size_t N>
std::optional<int> lookup(const std::array<Name, N>& table, std::string_view word)
{
    for (const Name& n : table) {
        if (same_word(n.name, word)) {
            return n.value;
        }
    }
    return std::nullopt;
}

// Reverse lookup used when formatting. A value with no name is written as its decimal number, for
// example 0x20 (VK_SPACE) gives "Space" but an unlisted key 0x41 gives "65".
template <std::size_t N>
std::string name_of(const std::array<Name, N>& table, int value)
{
    for (const Name& n : table) {
        if (n.value == value) {
            return n.name;
        }
    }
    return std::to_string(value);
}

// Reads words and quoted texts from a line.
class Reader {
public:
    explicit Reader(std::string_view line) : line_(line) {}

    // Skips trailing blanks as well, so "click 5   " counts as ended after the id.
    bool at_end()
    {
        skip_blanks();
        return pos_ >= line_.size();
    }

    // A word runs up to the next blank, and quotes are not special here. An empty optional means
    // only blanks were left.
    std::optional<std::string> word()
    {
        skip_blanks();
        const std::size_t start = pos_;
        while (pos_ < line_.size() && !is_blank(line_[pos_])) {
            ++pos_;
        }
        if (pos_ == start) {
            return std::nullopt;
        }
        return std::string(line_.substr(start, pos_ - start));
    }

    // A text in double quotes with \" and \\ escapes.
    std::optional<std::string> quoted(std::string& error)
    {
        skip_blanks();
        if (pos_ >= line_.size() || line_[pos_] != '"') {
            error = "a text in double quotes expected";
            return std::nullopt;
        }
        ++pos_;
        std::string text;
        while (pos_ < line_.size() && line_[pos_] != '"') {
            // A backslash takes the following character literally, so "a\"b" reads as a"b and
            // "a\\b" as a\b. A backslash as the last character of the line is kept as is, and the
            // text then ends without its closing quote.
            if (line_[pos_] == '\\' && pos_ + 1 < line_.size()) {
                ++pos_;
            }
            text += line_[pos_++];
        }
        // Running off the end without finding the closing quote is an error even when text was
        // gathered, so a line like type 3 "abc is rejected.
        if (pos_ >= line_.size()) {
            error = "the text has no closing quote";
            return std::nullopt;
        }
        ++pos_;
        return text;
    }

    bool next_is_quote()
    {
        skip_blanks();
        return pos_ < line_.size() && line_[pos_] == '"';
    }

private:
    // '\r' counts as blank, so lines split from a file with CRLF endings parse like plain LF
    // lines.
    static bool is_blank(char c) { return c == ' ' || c == '\t' || c == '\r'; }
    void skip_blanks()
    {
        while (pos_ < line_.size() && is_blank(line_[pos_])) {
            ++pos_;
        }
    }

    std::string_view line_;
    std::size_t pos_ = 0;
};

// Accepts a whole word of decimal digits with an optional minus sign. "12x", "+5" and values
// beyond int all fail, because from_chars must consume every character and must not overflow.
std::optional<int> number(std::string_view word)
{
    int value = 0;
    const char* end = word.data() + word.size();
    const auto [ptr, ec] = std::from_chars(word.data(), end, value);
    if (ec != std::errc() || ptr != end) {
        return std::nullopt;
    }
    return value;
}

std::optional<int> control_id(Reader& reader, std::string& error)
{
    const auto word = reader.word();
    const auto id = word ? number(*word) : std::nullopt;
    // Ids are limited to 0..65535. For example "70000" and "-1" are both rejected, with the same
    // message as a missing word.
    if (!id || *id < 0 || *id > 0xFFFF) {
        error = "a control id (0..65535) expected";
        return std::nullopt;
    }
    return id;
}

// Reads an optional chain of modifiers and then a key name, for example "Ctrl+Shift+Tab" sets
// control_key and shift and gives VK_TAB. Modifiers may repeat and come in any order, and an
// unknown modifier fails the whole key.
bool parse_key(std::string_view word, InputEvent& e)
{
    // Modifiers first: Shift+, Ctrl+, Alt+.
    for (;;) {
        const std::size_t plus = word.find('+');
        // A '+' as the last character is left in place, so "Shift+" is looked up whole as a key
        // name and fails.
        if (plus == std::string_view::npos || plus + 1 == word.size()) {
            break;
        }
        const std::string_view modifier = word.substr(0, plus);
        if (same_word(modifier, "Shift")) {
            e.shift = true;
        } else if (same_word(modifier, "Ctrl") || same_word(modifier, "Control")) {
            e.control_key = true;
        } else if (same_word(modifier, "Alt")) {
            e.alt = true;
        } else {
            return false;
        }
        word = word.substr(plus + 1);
    }
    const auto key = lookup(kKeys, word);
    if (!key) {
        return false;
    }
    e.key = static_cast<UINT>(*key);
    return true;
}

// The inverse of Reader::quoted: converts to UTF-8 and puts a backslash before each quote and
// backslash, so a formatted line reads back to the same text.
std::string quote(const std::u16string& text)
{
    std::string out = "\"";
    for (char c : to_utf8(text)) {
        if (c == '"' || c == '\\') {
            out += '\\';
        }
        out += c;
    }
    return out + "\"";
}

// Fills e from the words after the verb. close, answer, file and key take no control id; every
// other verb reads the id first and then its own argument. The error is set only on the failing
// paths.
bool parse_verb(Reader& reader, const std::string& verb, InputEvent& e, std::string& error)
{
    if (verb == "close") {
        e.kind = InputKind::close;
        return true;
    }
    if (verb == "answer") {
        e.kind = InputKind::answer;
        const auto word = reader.word();
        // Tries a button name first (IDOK, ...), then a plain number, so "answer 1" and "answer
        // IDOK" give the same value.
        const auto button = word ? (lookup(kButtons, *word) ? lookup(kButtons, *word) : number(*word)) : std::nullopt;
        if (!button) {
            error = "a button (IDOK, IDYES, ... or a number) expected";
            return false;
        }
        e.value = *button;
        return true;
    }
    if (verb == "file") {
        e.kind = InputKind::file;
        // Anything other than a quoted path must be the word cancel, in any case.
        if (!reader.next_is_quote()) {
            const auto word = reader.word();
            if (!word || !same_word(*word, "cancel")) {
                error = "a path in double quotes or cancel expected";
                return false;
            }
            e.cancel = true;
            return true;
        }
        const auto path = reader.quoted(error);
        if (!path) {
            return false;
        }
        e.text = from_utf8(*path);
        return true;
    }
    if (verb == "key") {
        e.kind = InputKind::key;
        const auto word = reader.word();
        if (!word || !parse_key(*word, e)) {
            error = "a key (Tab, Enter, Escape, F1, Space, arrows, ... with Shift+, Ctrl+, Alt+) expected";
            return false;
        }
        return true;
    }
    // From here on the verb is click, drag, type or select, all of which start with a control id.
    const auto id = control_id(reader, error);
    if (!id) {
        return false;
    }
    e.control = *id;
    if (verb == "click") {
        e.kind = InputKind::click;
        return true;
    }
    if (verb == "drag") {
        e.kind = InputKind::drag;
        const auto word = reader.word();
        const auto value = word ? number(*word) : std::nullopt;
        if (!value) {
            error = "a slider position expected";
            return false;
        }
        e.value = *value;
        return true;
    }
    if (verb == "type") {
        e.kind = InputKind::type;
        const auto text = reader.quoted(error);
        if (!text) {
            return false;
        }
        e.text = from_utf8(*text);
        return true;
    }
    // select
    e.kind = InputKind::select;
    if (!reader.next_is_quote()) {
        const auto word = reader.word();
        // "#2" selects by position 2. A lone "#", "#x" and "#-1" are rejected.
        const auto index =
            word && word->size() > 1 && (*word)[0] == '#' ? number(std::string_view(*word).substr(1)) : std::nullopt;
        if (!index || *index < 0) {
            error = "an entry text in double quotes or #position expected";
            return false;
        }
        e.index = *index;
        return true;
    }
    const auto text = reader.quoted(error);
    if (!text) {
        return false;
    }
    e.text = from_utf8(*text);
    return true;
}

}  // namespace

// Returns nullopt with an empty error for a blank line or a line whose first word starts with '#';
// a non-empty error marks a real mistake. parse_input_script relies on that difference.
std::optional<InputEvent> parse_input_line(std::string_view line, std::string& error)
{
    error.clear();
    Reader reader(line);
    if (reader.at_end()) {
        return std::nullopt;
    }
    const auto verb_word = reader.word();
    // at_end having returned false guarantees that a non-empty word follows, so this dereference
    // has a value.
    if ((*verb_word)[0] == '#') {
        return std::nullopt;  // a comment
    }
    std::string verb;
    // Keeps the canonical lower-case spelling, so "CLICK 3" is handled as click.
    for (const char* v : kVerbs) {
        if (same_word(v, *verb_word)) {
            verb = v;
        }
    }
    if (verb.empty()) {
        error = "unknown event \"" + *verb_word + "\"";
        return std::nullopt;
    }
    InputEvent e;
    if (!parse_verb(reader, verb, e, error)) {
        return std::nullopt;
    }
    // Every verb consumes exactly its arguments, so any leftover word makes the whole line fail.
    if (!reader.at_end()) {
        error = "unexpected text after the event";
        return std::nullopt;
    }
    return e;
}

// All or nothing: events are appended only after every line parsed, and on the first bad line the
// error names its 1-based number and events is left untouched.
bool parse_input_script(std::string_view text, std::vector<InputEvent>& events, std::string& error)
{
    std::vector<InputEvent> parsed;
    std::size_t number_of_line = 0;
    while (!text.empty()) {
        ++number_of_line;
        const std::size_t end = text.find('\n');
        const std::string_view line = text.substr(0, end);
        // A last line without '\n' is still read, and a trailing '\n' does not produce an extra
        // empty line because the loop stops once text is empty.
        text = end == std::string_view::npos ? std::string_view() : text.substr(end + 1);
        std::string line_error;
        if (auto e = parse_input_line(line, line_error)) {
            parsed.push_back(std::move(*e));
        } else if (!line_error.empty()) {
            error = "line " + std::to_string(number_of_line) + ": " + line_error;
            return false;
        }
    }
    events.insert(events.end(), parsed.begin(), parsed.end());
    return true;
}

// Produces a line that parse_input_line reads back, with the id always written as a decimal
// number.
std::string format_input_event(const InputEvent& e)
{
    const std::string id = std::to_string(e.control);
    switch (e.kind) {
    case InputKind::click: return "click " + id;
    case InputKind::select:
        // A non-negative index selects by position (#n); otherwise the entry text is quoted.
        return "select " + id + " " + (e.index >= 0 ? '#' + std::to_string(e.index) : quote(e.text));
    case InputKind::type: return "type " + id + " " + quote(e.text);
    case InputKind::key: {
        std::string keys =
            std::string(e.shift ? "Shift+" : "") + (e.control_key ? "Ctrl+" : "") + (e.alt ? "Alt+" : "");
        // Modifiers are written in the fixed order Shift, Ctrl, Alt, whatever order they were
        // parsed in.
        return "key " + keys + name_of(kKeys, static_cast<int>(e.key));
    }
    case InputKind::drag: return "drag " + id + " " + std::to_string(e.value);
    case InputKind::close: return "close";
    case InputKind::answer: return "answer " + name_of(kButtons, e.value);
    case InputKind::file: return e.cancel ? "file cancel" : "file " + quote(e.text);
    }
    return {};
}

namespace {

// Casting through SHORT keeps negative coordinates as their low 16 bits, for example x = -3
// becomes 0xFFFD, as a mouse message's lParam carries it.
LPARAM point_lparam(POINT p)
{
    return MAKELPARAM(static_cast<WORD>(static_cast<SHORT>(p.x)), static_cast<WORD>(static_cast<SHORT>(p.y)));
}

// The middle of the client area, for example a 100 by 20 control gives (50, 10). The clicks below
// use it so that they land inside the control.
POINT centre(HWND control)
{
    RECT r{};
    GetClientRect(control, &r);
    return POINT{r.right / 2, r.bottom / 2};
}

// A control a person can reach: shown, enabled, in a dialog that is enabled too (a dialog
// disabled under a modal one takes no input).
HWND reachable(HWND dialog, int id)
{
    HWND control = GetDlgItem(dialog, id);
    if (control == nullptr || !IsWindowVisible(control) || !IsWindowEnabled(control) || !IsWindowEnabled(dialog)) {
        return nullptr;
    }
    return control;
}

bool is_class_of(HWND window, const char16_t* name)
{
    auto w = detail::find_window(window);
    return w && detail::is_class(*w, name);
}

// Delivers the key to the focused control when it belongs to this dialog, and to the dialog itself
// otherwise, letting IsDialogMessageW apply dialog navigation such as Tab and Enter.
void send_key(HWND dialog, UINT message, UINT key)
{
    HWND focus = GetFocus();
    MSG m{};
    m.hwnd = focus != nullptr && IsChild(dialog, focus) ? focus : dialog;
    m.message = message;
    m.wParam = key;
    IsDialogMessageW(dialog, &m);
}

bool click(HWND dialog, const InputEvent& e)
{
    HWND control = reachable(dialog, e.control);
    if (control == nullptr) {
        return false;
    }
    const LPARAM at = point_lparam(centre(control));
    SendMessageW(control, WM_LBUTTONDOWN, 0, at);
    // The button-down handler may destroy the control (a button that closes its dialog, for
    // example), so the button-up is sent only if it still exists.
    if (IsWindow(control)) {
        SendMessageW(control, WM_LBUTTONUP, 0, at);
    }
    return true;
}

// Picks a combo box entry the way a person would: opens the list if it is closed, then chooses the
// entry. An unknown text or a position beyond CB_GETCOUNT fails without touching the control.
bool choose(HWND dialog, const InputEvent& e)
{
    HWND combo = reachable(dialog, e.control);
    if (combo == nullptr || !is_class_of(combo, WC_COMBOBOXW)) {
        return false;
    }
    int index = e.index;
    if (index < 0) {
        // CB_FINDSTRING returns a negative value when no entry matches, which the range check
        // below turns into failure.
        index = static_cast<int>(
            SendMessageW(combo, CB_FINDSTRING, static_cast<WPARAM>(-1), reinterpret_cast<LPARAM>(e.text.c_str())));
    }
    if (index < 0 || index >= static_cast<int>(SendMessageW(combo, CB_GETCOUNT, 0, 0))) {
        return false;
    }
    if (SendMessageW(combo, CB_GETDROPPEDSTATE, 0, 0) == FALSE) {
        const LPARAM at = point_lparam(centre(combo));
        SendMessageW(combo, WM_LBUTTONDOWN, 0, at);  // opens the list
        SendMessageW(combo, WM_LBUTTONUP, 0, at);
    }
    return detail::combo_choose(combo, index);
}

// Types the text one WM_CHAR at a time, first clicking the edit control if it lacks the focus, so
// that handlers run after each character as they would for a person.
bool type(HWND dialog, const InputEvent& e)
{
    HWND edit = reachable(dialog, e.control);
    if (edit == nullptr || !is_class_of(edit, WC_EDITW)) {
        return false;
    }
    if (GetFocus() != edit) {
        SendMessageW(edit, WM_LBUTTONDOWN, 0, point_lparam(centre(edit)));
        SendMessageW(edit, WM_LBUTTONUP, 0, point_lparam(centre(edit)));
    }
    for (char16_t c : e.text) {
        if (!IsWindow(edit) || GetFocus() != edit) {
            return false;  // a handler took the focus away or closed the dialog
        }
        MSG m{};
        m.hwnd = edit;
        m.message = WM_CHAR;
        m.wParam = c;
        IsDialogMessageW(dialog, &m);
    }
    return true;
}

// Sends key-down, the typed character where there is one, then key-up, while the given modifiers
// are reported as held. With Alt the system key messages are used instead.
bool key(HWND dialog, const InputEvent& e)
{
    // The modifier state must be set before any message is sent so that handlers checking Shift,
    // Ctrl or Alt see it, and it is cleared again at the end.
    detail::set_modifiers(e.shift, e.control_key, e.alt);
    const UINT down = e.alt ? WM_SYSKEYDOWN : WM_KEYDOWN;
    send_key(dialog, down, e.key);
    // Keys that type a character do so between going down and coming up.
    if (IsWindow(dialog) && (e.key == VK_SPACE || e.key == VK_BACK) && !e.alt && !e.control_key) {
        MSG m{};
        m.hwnd = GetFocus() != nullptr ? GetFocus() : dialog;
        m.message = WM_CHAR;
        m.wParam = e.key == VK_SPACE ? u' ' : u'\b';
        IsDialogMessageW(dialog, &m);
    }
    if (IsWindow(dialog)) {
        send_key(dialog, e.alt ? WM_SYSKEYUP : WM_KEYUP, e.key);
    }
    detail::set_modifiers(false, false, false);
    return true;
}

// Drags the thumb from its current position to the wanted one with a press, a move and a release.
// It succeeds only if the slider ends at exactly that value, and a value outside the slider's
// range fails before anything is sent.
bool drag(HWND dialog, const InputEvent& e)
{
    HWND slider = reachable(dialog, e.control);
    if (slider == nullptr || !is_class_of(slider, TRACKBAR_CLASSW)) {
        return false;
    }
    const auto low = static_cast<int>(SendMessageW(slider, TBM_GETRANGEMIN, 0, 0));
    const auto high = static_cast<int>(SendMessageW(slider, TBM_GETRANGEMAX, 0, 0));
    if (e.value < low || e.value > high) {
        return false;
    }
    const auto from = static_cast<int>(SendMessageW(slider, TBM_GETPOS, 0, 0));
    const POINT target = detail::trackbar_point(slider, e.value);
    // The press is made on the thumb's current position so that the slider treats it as grabbing
    // the thumb, not as a click on the track.
    SendMessageW(slider, WM_LBUTTONDOWN, 0, point_lparam(detail::trackbar_point(slider, from)));
    SendMessageW(slider, WM_MOUSEMOVE, 0, point_lparam(target));
    SendMessageW(slider, WM_LBUTTONUP, 0, point_lparam(target));
    return IsWindow(slider) && SendMessageW(slider, TBM_GETPOS, 0, 0) == e.value;
}

}  // namespace

// Gives one parsed event to a dialog and reports whether it took effect. The dialog is repainted
// afterwards unless a handler destroyed it.
bool apply_input(HWND dialog, const InputEvent& e)
{
    if (!IsWindow(dialog)) {
        return false;
    }
    bool done = false;
    switch (e.kind) {
    case InputKind::click: done = click(dialog, e); break;
    case InputKind::select: done = choose(dialog, e); break;
    case InputKind::type: done = type(dialog, e); break;
    case InputKind::key: done = key(dialog, e); break;
    case InputKind::drag: done = drag(dialog, e); break;
    case InputKind::close:
        SendMessageW(dialog, WM_CLOSE, 0, 0);
        done = true;
        break;
    case InputKind::answer:
    case InputKind::file: return false;  // answers are queued by the backend, not given to a dialog
    }
    // Handlers may close the dialog during the event, so painting waits until the window is known
    // to still exist.
    if (IsWindow(dialog)) {
        paint_window(dialog);
    }
    return done;
}

}  // namespace kvwin
