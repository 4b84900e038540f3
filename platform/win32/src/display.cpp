// Display backends and message boxes.
#include <sys/ioctl.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "terminal_dialog.h"
#include "window_internal.h"
#include "win32/display.h"
#include "win32/system.h"
#include "win32/text.h"
#include "win32/window.h"

namespace kvwin {

// Maps the button-type bits of a style to its buttons in display order. IDHELP is never included.
// An unknown type gives an empty list, which MessageBoxW rejects as an invalid parameter.
std::vector<int> message_box_buttons(UINT style)
{
    switch (style & MB_TYPEMASK) {
    case MB_OK: return {IDOK};
    case MB_OKCANCEL: return {IDOK, IDCANCEL};
    case MB_ABORTRETRYIGNORE: return {IDABORT, IDRETRY, IDIGNORE};
    case MB_YESNOCANCEL: return {IDYES, IDNO, IDCANCEL};
    case MB_YESNO: return {IDYES, IDNO};
    case MB_RETRYCANCEL: return {IDRETRY, IDCANCEL};
    case MB_CANCELTRYCONTINUE: return {IDCANCEL, IDTRYAGAIN, IDCONTINUE};
    default: return {};
    }
}

// The MB_DEFMASK field, shifted right by 8, is an index into the style's buttons. For example, a
// field of 1 with MB_YESNO picks IDNO, while a field of 3 with the same two buttons falls back to
// IDYES. With no buttons at all the result is 0.
int message_box_default_button(UINT style)
{
    std::vector<int> buttons = message_box_buttons(style);
    // IDHELP goes last, so only an index one past the style's own buttons can make it the default.
    if ((style & MB_HELP) != 0) {
        buttons.push_back(IDHELP);
    }
    if (buttons.empty()) {
        return 0;
    }
    const std::size_t index = (style & MB_DEFMASK) >> 8;
    return index < buttons.size() ? buttons[index] : buttons[0];
}

DisplayBackend::~DisplayBackend() = default;

void DisplayBackend::window_event(HWND, WindowEvent) {}

void DisplayBackend::run_modal(HWND) {}

// Each call takes one scripted answer, if any is queued, and uses it only when it is one of the
// style's buttons. Otherwise the default button stands and the scripted answer is still used up.
// For example, a queued IDRETRY against MB_YESNO is dropped and the default is returned. Every
// call is recorded with the answer it gave.
int HeadlessBackend::message_box(HWND owner, const std::u16string& text, const std::u16string& caption, UINT style)
{
    std::lock_guard<std::mutex> guard(mutex_);
    int answer = message_box_default_button(style);
    if (!answers_.empty()) {
        const int scripted = answers_.front();
        answers_.pop_front();
        const auto buttons = message_box_buttons(style);
        for (int b : buttons) {
            if (b == scripted) {
                answer = scripted;
            }
        }
    }
    records_.push_back(MessageBoxRecord{owner, text, caption, style, answer});
    return answer;
}

// Answers are served first in, first out, one per message_box call.
void HeadlessBackend::push_answer(int button)
{
    std::lock_guard<std::mutex> guard(mutex_);
    answers_.push_back(button);
}

// Returns a copy taken under the lock, so the caller can read it while other threads keep
// recording.
std::vector<MessageBoxRecord> HeadlessBackend::message_boxes() const
{
    std::lock_guard<std::mutex> guard(mutex_);
    return records_;
}

// Resets every queue and record together, so a later run starts with no leftover answers, input or
// history.
void HeadlessBackend::clear()
{
    std::lock_guard<std::mutex> guard(mutex_);
    records_.clear();
    answers_.clear();
    events_.clear();
    input_.clear();
    file_answers_.clear();
    file_requests_.clear();
}

namespace {
// The event record keeps the most recent events only, so that a long run stays small.
constexpr std::size_t kMaxEvents = 1u << 16;
}  // namespace

// Once the record holds kMaxEvents (65536) entries, the oldest 32768 are dropped before the new
// one is added. After the first trim the size therefore stays between 32769 and 65536.
void HeadlessBackend::window_event(HWND window, WindowEvent event)
{
    std::lock_guard<std::mutex> guard(mutex_);
    if (events_.size() >= kMaxEvents) {
        events_.erase(events_.begin(), events_.begin() + static_cast<std::ptrdiff_t>(kMaxEvents / 2));
    }
    events_.push_back(WindowEventRecord{window, event});
}

std::vector<WindowEventRecord> HeadlessBackend::window_events() const
{
    std::lock_guard<std::mutex> guard(mutex_);
    return events_;
}

// Hidden or disabled controls are not clicked, and the call returns false for them. The button-up
// message is sent only if the control still exists, because handling the button-down message can
// destroy it.
bool HeadlessBackend::click(HWND control)
{
    if (!IsWindowVisible(control) || !IsWindowEnabled(control)) {
        return false;
    }
    SendMessageW(control, WM_LBUTTONDOWN, 0, 0);
    if (IsWindow(control)) {
        SendMessageW(control, WM_LBUTTONUP, 0, 0);
    }
    return true;
}

// WM_CLOSE is sent synchronously. False means only that the handle was not a window.
bool HeadlessBackend::close(HWND window)
{
    if (!IsWindow(window)) {
        return false;
    }
    SendMessageW(window, WM_CLOSE, 0, 0);
    return true;
}

// Actions wait here until run_modal takes them, in order, each given the dialog that is running.
void HeadlessBackend::push_input(std::function<void(HWND dialog)> action)
{
    std::lock_guard<std::mutex> guard(mutex_);
    input_.push_back(std::move(action));
}

// Answer and file events are wrapped in actions rather than queued at once. Their reply then
// enters its queue only when run_modal reaches that step, which keeps it in order with the dialog
// input before it. A cancelled file event queues an empty optional.
void HeadlessBackend::push_input(const InputEvent& event)
{
    switch (event.kind) {
    case InputKind::answer: push_input([this, button = event.value](HWND) { push_answer(button); }); return;
    case InputKind::file: {
        std::optional<std::u16string> path;
        if (!event.cancel) {
            path = event.text;
        }
        push_input([this, path](HWND) { push_file_answer(path); });
        return;
    }
    default: push_input([event](HWND dialog) { apply_input(dialog, event); }); return;
    }
}

// The whole script is parsed before anything is queued, so a script that fails to parse leaves the
// input queue unchanged.
bool HeadlessBackend::push_script(std::string_view text, std::string& error)
{
    std::vector<InputEvent> events;
    if (!parse_input_script(text, events, error)) {
        return false;
    }
    for (const InputEvent& e : events) {
        push_input(e);
    }
    return true;
}

// The loop stops when the dialog has ended or is gone, or when no input is left. In the last case
// the dialog stays open. The lock is released before each action runs, because an action can call
// push_answer or push_input, which take the same non-recursive mutex.
void HeadlessBackend::run_modal(HWND dialog)
{
    // The dialog paints when it appears and after each action, as a message loop paints when
    // its queue is empty.
    paint_window(dialog);
    for (;;) {
        const auto info = window_info(dialog);
        if (!info || info->ended) {
            return;
        }
        std::function<void(HWND)> action;
        {
            std::lock_guard<std::mutex> guard(mutex_);
            if (input_.empty()) {
                return;
            }
            action = std::move(input_.front());
            input_.pop_front();
        }
        // An empty action is skipped but still counts as a step.
        if (action) {
            action(dialog);
        }
        // An action may have destroyed the dialog, so it is painted only if it still exists.
        if (IsWindow(dialog)) {
            paint_window(dialog);
        }
    }
}

// Gives false when the window cannot be rendered or the file cannot be written.
bool HeadlessBackend::save_png(HWND window, const std::string& path)
{
    const auto image = render_window(window);
    return image && write_png(*image, path);
}

namespace {
void forget_bar_views(const TerminalBackend* backend);
}  // namespace

// A null stream means stderr. live_ is true when the stream is a terminal: the progress line is
// then redrawn in place with a carriage return and an erase-to-end-of-line code, instead of being
// printed as a new line for each change.
TerminalBackend::TerminalBackend(std::FILE* stream)
    : stream_(stream != nullptr ? stream : stderr), live_(isatty(fileno(stream_)) != 0)
{
}

// The bar records are dropped under their own lock before mutex_ is taken, so the two locks are
// not held together here. Then any drawn line is erased.
TerminalBackend::~TerminalBackend()
{
    forget_bar_views(this);
    std::lock_guard<std::mutex> guard(mutex_);
    clear_live_line();
}

// Every write is flushed, because the live line has no newline and would otherwise sit in the
// buffer.
void TerminalBackend::write(const std::string& text)
{
    std::fwrite(text.data(), 1, text.size(), stream_);
    std::fflush(stream_);
}

// The code "\r\033[K" returns to the first column and erases to the end of the line. on_screen_ is
// reset even when nothing was drawn.
void TerminalBackend::clear_live_line()
{
    if (live_ && on_screen_) {
        write("\r\033[K");
    }
    on_screen_ = false;
}

// When a full-screen terminal dialog is active, it handles the box. Otherwise the box prints
// "caption: text" on its own line and returns the default button without asking. A live progress
// line is erased first and drawn again below the message, so the message scrolls above it.
int TerminalBackend::message_box(HWND, const std::u16string& text, const std::u16string& caption, UINT style)
{
    if (detail::terminal_screen_active()) {
        return detail::terminal_message_box(text, caption, style);
    }
    std::lock_guard<std::mutex> guard(mutex_);
    const bool redraw = live_ && on_screen_;
    clear_live_line();
    std::string line = to_utf8(caption);
    line += ": ";
    line += to_utf8(text);
    line += '\n';
    write(line);
    if (redraw) {
        write(line_);
        on_screen_ = true;
    }
    return message_box_default_button(style);
}

// Where no terminal screen is possible, the dialog is left as it is and the call returns at once.
void TerminalBackend::run_modal(HWND dialog)
{
    if (detail::terminal_screens_possible()) {
        detail::run_terminal_dialog(dialog);
    }
}

void restore_terminal_after_signal() noexcept
{
    detail::restore_terminal_after_signal();
}

namespace {

// Climbs parent links while the window is a child that has a parent. It stops at the last window
// whose information could be found. The result is null only when the window itself is unknown.
HWND top_level_of(HWND window)
{
    auto info = window_info(window);
    while (info && (info->style & WS_CHILD) != 0 && info->parent != nullptr) {
        auto up = window_info(info->parent);
        if (!up) {
            break;
        }
        info = std::move(up);
    }
    return info ? info->handle : nullptr;
}

// Falls back to 80 when the stream is not a terminal or reports a width of 0 or 1.
std::size_t terminal_columns(std::FILE* stream)
{
    winsize size{};
    if (ioctl(fileno(stream), TIOCGWINSZ, &size) == 0 && size.ws_col > 1) {
        return size.ws_col;
    }
    return 80;
}

// Counts UTF-8 characters by skipping continuation bytes (10xxxxxx). For example, "héllo" is 6
// bytes but 5 characters.
std::size_t characters(const std::string& utf8)
{
    std::size_t count = 0;
    for (char c : utf8) {
        count += (static_cast<unsigned char>(c) & 0xC0) != 0x80 ? 1 : 0;
    }
    return count;
}

// The line for a terminal of that many columns: narrower bars first, then cut (UTF-8 text,
// cut at a character) so that it never wraps.
std::string fit_to_terminal(HWND window, std::size_t columns)
{
    bool has_bar = false;
    std::string line;
    // Tries bar widths from 20 down to 5 and keeps the first line strictly shorter than the
    // terminal, so an 80-column terminal gets at most 79 characters and the last column stays
    // empty.
    for (int width = 20; width >= 5; --width) {
        line = detail::progress_summary(window, width, true, has_bar);
        if (characters(line) < columns) {
            return line;
        }
    }
    // When even width 5 is too long, the loop stops at the first byte of character number
    // `columns` and keeps everything before it. For example, 10 columns keep 9 characters.
    std::size_t count = 0;
    for (std::size_t i = 0; i < line.size(); ++i) {
        if ((static_cast<unsigned char>(line[i]) & 0xC0) != 0x80) {
            if (++count == columns) {
                return line.substr(0, i);
            }
        }
    }
    return line;
}

// What a progress bar puts on the line: whether it is shown, its range, its percentage and its
// marks at every bar width the line may use (see progress_summary and fit_to_terminal).
std::vector<int> bar_view(const WindowInfo& bar)
{
    // The caller must have checked that `progress` is set. The span and progress are computed in
    // long long, so max - min cannot overflow int. For example, min 0, max 200 and position 50
    // give 25 percent, 1 mark at width 5 and 5 marks at width 20. Besides the visible flag, min,
    // max and percentage, the view holds 16 mark counts, one for each width from 5 to 20.
    const ProgressInfo& p = *bar.progress;
    const long long span = static_cast<long long>(p.max) - p.min;
    const long long done = static_cast<long long>(p.position) - p.min;
    std::vector<int> view{bar.visible ? 1 : 0, p.min, p.max, span > 0 ? static_cast<int>(done * 100 / span) : 0};
    for (int width = 5; width <= 20; ++width) {
        view.push_back(span > 0 ? static_cast<int>(done * width / span) : 0);
    }
    return view;
}

// What each progress bar showed last, per terminal backend: a step that changes none of it
// draws nothing.
struct ShownBar {
    // Only used as a key to tell backends apart; it is compared, never dereferenced.
    const TerminalBackend* backend;
    HWND bar;
    std::vector<int> view;
};

// One lock and one list are shared by every TerminalBackend and created on first use.
std::mutex& shown_bars_lock()
{
    static std::mutex lock;
    return lock;
}

std::vector<ShownBar>& shown_bars()
{
    static std::vector<ShownBar> bars;
    return bars;
}

// True when `window` is a progress bar that shows what it showed at its last change; records
// what it shows otherwise.
bool bar_view_unchanged(const TerminalBackend* backend, HWND window)
{
    // A window that is not a progress bar always counts as changed, so its events are never
    // filtered.
    const auto info = window_info(window);
    if (!info || !info->progress) {
        return false;
    }
    // The view is built before the lock is taken, so window_info is not called under it.
    std::vector<int> view = bar_view(*info);
    std::lock_guard<std::mutex> guard(shown_bars_lock());
    for (ShownBar& shown : shown_bars()) {
        if (shown.backend == backend && shown.bar == window) {
            if (shown.view == view) {
                return true;
            }
            shown.view = std::move(view);
            return false;
        }
    }
    // The first step seen for a bar is recorded and counts as a change.
    shown_bars().push_back(ShownBar{backend, window, std::move(view)});
    return false;
}

// Removes every record of this backend, so the next step of any bar counts as a change and is
// drawn.
void forget_bar_views(const TerminalBackend* backend)
{
    std::lock_guard<std::mutex> guard(shown_bars_lock());
    std::erase_if(shown_bars(), [backend](const ShownBar& shown) { return shown.backend == backend; });
}

}  // namespace

// One top-level window at a time owns the line (shown_). Without a bar, the owner gives the line
// up: a live terminal erases it, and a log gets the last line with " (closed)". A different window
// takes the line over only through its own shown event. In a log, a new line is written only when
// the width-0 summary changes, so steps that change only what that summary leaves out add no line.
void TerminalBackend::window_event(HWND window, WindowEvent event)
{
    // A progress step redraws the line only when what the bar shows changes.
    if (event == WindowEvent::state_changed && bar_view_unchanged(this, window)) {
        return;
    }
    const HWND top = top_level_of(window);
    if (top == nullptr) {
        return;
    }
    std::lock_guard<std::mutex> guard(mutex_);
    bool has_bar = false;
    // A destroyed event for the top-level window itself counts as not showing, so its line is
    // given up.
    const bool going = event == WindowEvent::destroyed && top == window;
    const bool showing = !going && IsWindowVisible(top) != FALSE;
    std::string line = showing ? detail::progress_summary(top, 20, true, has_bar) : std::string();
    if (!has_bar) {
        if (shown_ == top) {
            // The window went away (hidden, destroyed, or its bars are gone).
            if (live_) {
                clear_live_line();
            } else if (!line_.empty()) {
                write(line_ + " (closed)\n");
            }
            shown_ = nullptr;
            line_.clear();
            texts_.clear();
            forget_bar_views(this);
        }
        return;
    }
    if (shown_ != nullptr && shown_ != top) {
        // One progress window at a time: a newly shown one takes the line over.
        if (event != WindowEvent::shown || top != window) {
            return;
        }
        if (!live_ && !line_.empty()) {
            write(line_ + " (closed)\n");
        }
        shown_ = nullptr;
    }
    // A first draw, or a draw after a takeover, is forced even if the text equals what was there
    // before.
    const bool first = shown_ == nullptr;
    shown_ = top;
    if (live_) {
        // The terminal width is read on each event, so a resize takes effect at the next one.
        line = fit_to_terminal(top, terminal_columns(stream_));
        if (first || line != line_ || !on_screen_) {
            write("\r" + line + "\033[K");
            on_screen_ = true;
            line_ = line;
        }
        return;
    }
    bool ignored = false;
    const std::string texts = detail::progress_summary(top, 0, false, ignored);
    if (first || texts != texts_) {
        write(line + "\n");
        texts_ = texts;
    }
    // line_ follows the latest state even when nothing is printed, so the " (closed)" line shows
    // it.
    line_ = line;
}

namespace {

std::mutex& backend_lock()
{
    static std::mutex lock;
    return lock;
}

std::shared_ptr<DisplayBackend>& current_backend()
{
    static std::shared_ptr<DisplayBackend> backend;
    return backend;
}

// Set by the first chosen_backend or set_display_backend call. After that KV_DISPLAY is never read
// again.
bool backend_chosen = false;

}  // namespace

// Lives for the whole process and serves whenever no backend is chosen.
HeadlessBackend& headless_backend()
{
    static HeadlessBackend backend;
    return backend;
}

namespace {

// The chosen backend, kept alive by the caller while it shows something.
std::shared_ptr<DisplayBackend> chosen_backend()
{
    // Only the exact value "terminal" selects a terminal backend. Any other value, or none, leaves
    // the pointer empty, which means headless.
    std::lock_guard<std::mutex> guard(backend_lock());
    if (!backend_chosen) {
        backend_chosen = true;
        const char* choice = std::getenv("KV_DISPLAY");
        if (choice != nullptr && std::strcmp(choice, "terminal") == 0) {
            current_backend() = std::make_shared<TerminalBackend>();
        }
    }
    return current_backend();
}

}  // namespace

std::shared_ptr<DisplayBackend> display_backend_shared()
{
    auto backend = chosen_backend();
    if (backend) {
        return backend;
    }
    // The aliasing constructor gives a pointer with no owner to the static headless backend, so
    // releasing it never deletes that backend.
    return std::shared_ptr<DisplayBackend>(std::shared_ptr<DisplayBackend>(), &headless_backend());
}

DisplayBackend& display_backend()
{
    // The reference to a chosen backend stays valid only while that backend remains current. The
    // headless one stays valid for the whole process.
    return *display_backend_shared();
}

// A null pointer selects the headless backend. The backend replaced here is freed unless a caller
// still holds it from display_backend_shared.
void set_display_backend(std::shared_ptr<DisplayBackend> backend)
{
    std::lock_guard<std::mutex> guard(backend_lock());
    backend_chosen = true;
    current_backend() = std::move(backend);
}

}  // namespace kvwin

int MessageBoxW(HWND owner, LPCWSTR text, LPCWSTR caption, UINT type)
{
    // An unknown button type is rejected before any backend sees it, with ERROR_INVALID_PARAMETER
    // and 0.
    if (kvwin::message_box_buttons(type).empty()) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    // A null text shows as empty, and a null caption becomes "Error".
    const std::u16string body = text != nullptr ? std::u16string(text) : std::u16string();
    const std::u16string title = caption != nullptr ? std::u16string(caption) : u"Error";
    // Holding the shared pointer for the whole call keeps the backend alive even if
    // set_display_backend replaces it while the box is up.
    const auto backend = kvwin::display_backend_shared();
    return backend->message_box(owner, body, title, type);
}
