/*
 * Supplies the two sources of input for the configure dialogs: a terminal input that wraps the
 * terminal display backend, and a script input whose backend feeds parsed input events to each
 * modal dialog in turn. While a ConfigureInput::Run lasts, each input installs its backend as the
 * process's display backend through BackendSwap, and at the end it puts the previous one back.
 * Both inputs own a Pictures object that writes numbered PNGs of dialogs, but only when a picture
 * folder is given. The script is read and parsed in full before its input is built, so a bad line
 * fails the factory and not the run. Failures during the run are kept in the backend and read back
 * through failure().
 */
#include "configure_input.h"

#include <cstdio>
#include <deque>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <utility>
#include <vector>

#include <unistd.h>

#include <windows.h>

#include "win32/display.h"
#include "win32/input.h"
#include "win32/text.h"

namespace kavel {

namespace {

namespace fs = std::filesystem;

// Answers the dialog's caption in UTF-8, or an empty string when window_info has nothing for the
// handle.
std::string caption_of(HWND dialog)
{
    const auto info = kvwin::window_info(dialog);
    return info ? kvwin::to_utf8(info->text) : std::string();
}

// PNG pictures of dialogs, numbered in the order they are taken:
// "01-ZANTO_Custom_Properties-open.png".
class Pictures {
public:
    // An empty folder turns pictures off: the constructor makes nothing and take returns at once.
    // create_directories reports through error_code rather than throwing, so the is_directory
    // check decides the outcome. A folder that already exists passes, and a path that exists as a
    // file throws ConfigureInputError.
    explicit Pictures(std::string folder) : folder_(std::move(folder))
    {
        if (folder_.empty()) {
            return;
        }
        std::error_code error;
        fs::create_directories(folder_, error);
        if (!fs::is_directory(folder_, error)) {
            throw ConfigureInputError(folder_ + ": the folder for the pictures cannot be made");
        }
    }

    // Every caption character other than an ASCII letter or digit becomes '_', so a UTF-8
    // multibyte character becomes one underscore per byte. For example, the third picture of
    // caption "Pen Set" at moment "open" is named "03-Pen_Set-open.png". A failed render or write
    // is only reported on stderr, and the run goes on.
    void take(HWND dialog, const char* moment)
    {
        if (folder_.empty() || !IsWindow(dialog)) {
            return;
        }
        std::string name;
        for (char c : caption_of(dialog)) {
            const bool plain = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
            name += plain ? c : '_';
        }
        char number[16];
        // The counter rises before formatting, so the first picture is 01. It rises even when the
        // write below fails, which leaves a gap in the numbers.
        std::snprintf(number, sizeof number, "%02d-", ++count_);
        const std::string path = (fs::path(folder_) / (number + name + "-" + moment + ".png")).string();
        const auto image = kvwin::render_window(dialog);
        if (!image || !kvwin::write_png(*image, path)) {
            std::fprintf(stderr, "kavel configure: the picture %s cannot be written\n", path.c_str());
        }
    }

private:
    std::string folder_;
    int count_ = 0;
};

// Puts a backend in place for the run and the previous one back afterwards.
class BackendSwap {
public:
    // install and restore must alternate, because a second install overwrites the backend saved by
    // the first.
    void install(std::shared_ptr<kvwin::DisplayBackend> backend)
    {
        previous_ = kvwin::display_backend_shared();
        kvwin::set_display_backend(std::move(backend));
    }
    // Moving previous_ out leaves it empty until the next install.
    void restore() { kvwin::set_display_backend(std::move(previous_)); }

private:
    std::shared_ptr<kvwin::DisplayBackend> previous_;
};

// The terminal backend with a picture of each dialog as it opens.
class PicturingBackend : public kvwin::DisplayBackend {
public:
    // Forwards every call to the inner backend and adds only a picture in run_modal. The picture
    // is taken before the inner backend runs the dialog, so it shows the dialog as it first opens.
    // pictures_ is a reference, so that Pictures must outlive any use of this backend.
    PicturingBackend(std::shared_ptr<kvwin::DisplayBackend> inner, Pictures& pictures)
        : inner_(std::move(inner)), pictures_(pictures)
    {
    }
    int message_box(HWND owner, const std::u16string& text, const std::u16string& caption, UINT style) override
    {
        return inner_->message_box(owner, text, caption, style);
    }
    void window_event(HWND window, kvwin::WindowEvent event) override { inner_->window_event(window, event); }
    std::optional<std::u16string> file_dialog(const kvwin::FileDialogRequest& request) override
    {
        return inner_->file_dialog(request);
    }
    void run_modal(HWND dialog) override
    {
        pictures_.take(dialog, "open");
        inner_->run_modal(dialog);
    }

private:
    std::shared_ptr<kvwin::DisplayBackend> inner_;
    Pictures& pictures_;
};

// failure() is always empty, because nothing in a terminal run records a failure. Each begin
// builds a fresh terminal backend wrapped for pictures.
class TerminalInput : public ConfigureInput {
public:
    // Building pictures_ can throw ConfigureInputError when the folder cannot be made.
    explicit TerminalInput(const std::string& screenshot_dir) : pictures_(screenshot_dir) {}
    std::string failure() const override { return {}; }

protected:
    void begin() override
    {
        auto terminal = std::make_shared<kvwin::TerminalBackend>();
        swap_.install(std::make_shared<PicturingBackend>(std::move(terminal), pictures_));
    }
    void end() override { swap_.restore(); }

private:
    Pictures pictures_;
    BackendSwap swap_;
};

// Keeps the source line number and text next to the parsed event, so that a failure message can
// quote them.
struct ScriptLine {
    int number = 0;
    std::string text;
    kvwin::InputEvent event;
};

// Why an event could not be given to a dialog, as far as the windows tell.
std::string refusal(HWND dialog, const kvwin::InputEvent& event)
{
    const std::string where = "the dialog \"" + caption_of(dialog) + "\"";
    // Only click, select, type and drag events name a control. For those, the reason narrows step
    // by step: the control is missing, then it is hidden or disabled, then it exists and is usable
    // but did not accept the entry or position.
    const bool names_control = event.kind == kvwin::InputKind::click || event.kind == kvwin::InputKind::select
        || event.kind == kvwin::InputKind::type || event.kind == kvwin::InputKind::drag;
    if (!names_control) {
        return where + " did not take it";
    }
    const HWND control = GetDlgItem(dialog, event.control);
    if (control == nullptr) {
        return where + " has no control " + std::to_string(event.control);
    }
    if (!IsWindowVisible(control) || !IsWindowEnabled(control)) {
        return "control " + std::to_string(event.control) + " of " + where + " is hidden or disabled";
    }
    return "control " + std::to_string(event.control) + " of " + where + " has no such entry or position";
}

// Gives each dialog the script's events in order; a dialog opened by an event takes the
// next ones until it has ended. Message boxes are answered by the script's answer events
// (else their default button) and shown on standard error as they would be read.
class ScriptBackend : public kvwin::DisplayBackend {
public:
    ScriptBackend(std::vector<ScriptLine> lines, Pictures& pictures) : lines_(std::move(lines)), pictures_(pictures) {}

    const std::string& failure() const { return failure_; }

    // Starts from the style's default button. A queued answer is consumed whether or not it
    // matches, and only an answer that equals one of the style's buttons replaces the default.
    // With OK and Cancel and a queued Cancel value, the answer is Cancel. With a queued value that
    // is not among the buttons, the answer is the default and the queued value is still dropped.
    // Answers are queued by earlier answer events, so an answer line must come before the event
    // that opens the box.
    int message_box(HWND, const std::u16string& text, const std::u16string& caption, UINT style) override
    {
        int answer = kvwin::message_box_default_button(style);
        if (!answers_.empty()) {
            for (int button : kvwin::message_box_buttons(style)) {
                answer = button == answers_.front() ? button : answer;
            }
            answers_.pop_front();
        }
        std::fprintf(stderr, "%s: %s\n", kvwin::to_utf8(caption).c_str(), kvwin::to_utf8(text).c_str());
        return answer;
    }

    // Each file dialog takes the oldest queued file event. A cancel event and an empty queue both
    // answer nullopt, as a cancelled dialog would.
    std::optional<std::u16string> file_dialog(const kvwin::FileDialogRequest&) override
    {
        if (files_.empty()) {
            return std::nullopt;
        }
        std::optional<std::u16string> answer = std::move(files_.front());
        files_.pop_front();
        return answer;
    }

    // next_ is shared by all nested dialogs: an event whose apply_input opens another dialog
    // re-enters run_modal, and that call consumes lines until its dialog ends. The outer loop then
    // resumes from wherever next_ stands. Once a failure is set, each enclosing loop sees it on
    // its next pass and closes its own dialog, which unwinds the whole stack.
    void run_modal(HWND dialog) override
    {
        pictures_.take(dialog, "open");
        while (IsWindow(dialog) && !ended(dialog)) {
            if (!failure_.empty()) {
                // A dialog further in could not go on: this one is left as Cancel leaves it.
                SendMessageW(dialog, WM_CLOSE, 0, 0);
                return;
            }
            // Returns with this dialog still open. The enclosing run_modal loops then find
            // failure_ set and close their dialogs.
            if (next_ >= lines_.size()) {
                failure_ = "the script ended while the dialog \"" + caption_of(dialog) + "\" was still open";
                return;
            }
            const ScriptLine& line = lines_[next_++];
            // failure_ is written only while it is still empty, because the loop checks it first.
            // It therefore keeps the first failure of the run.
            if (!give(dialog, line.event)) {
                failure_ = "script line " + std::to_string(line.number) + " (" + line.text
                    + "): " + refusal(dialog, line.event);
                continue;
            }
            // The "end" picture is taken only after the last script line was given successfully.
            // If that event closed the dialog, IsWindow fails in take and no picture is written.
            if (next_ == lines_.size()) {
                pictures_.take(dialog, "end");
            }
        }
    }

private:
    // A handle with no window_info counts as ended, so the loop never spins on a window it cannot
    // inspect.
    static bool ended(HWND dialog)
    {
        const auto info = kvwin::window_info(dialog);
        return !info || info->ended;
    }

    // Answer and file events leave the dialog untouched: they are queued for the next message box
    // or file dialog and always succeed. Every other kind goes to apply_input, and a false answer
    // from it becomes the failure.
    bool give(HWND dialog, const kvwin::InputEvent& event)
    {
        switch (event.kind) {
        case kvwin::InputKind::answer: answers_.push_back(event.value); return true;
        case kvwin::InputKind::file:
            files_.push_back(event.cancel ? std::nullopt : std::optional<std::u16string>(event.text));
            return true;
        default: return kvwin::apply_input(dialog, event);
        }
    }

    std::vector<ScriptLine> lines_;
    Pictures& pictures_;
    std::size_t next_ = 0;
    std::deque<int> answers_;
    std::deque<std::optional<std::u16string>> files_;
    std::string failure_;
};

class ScriptInput : public ConfigureInput {
public:
    // pictures_ is declared before backend_, so it is built first and the backend's reference to
    // it is valid. The backend is made once and installed at each begin, so its script position
    // and failure carry over if a Run is made again.
    ScriptInput(std::vector<ScriptLine> lines, const std::string& screenshot_dir)
        : pictures_(screenshot_dir), backend_(std::make_shared<ScriptBackend>(std::move(lines), pictures_))
    {
    }
    std::string failure() const override { return backend_->failure(); }

protected:
    void begin() override { swap_.install(backend_); }
    void end() override { swap_.restore(); }

private:
    Pictures pictures_;
    std::shared_ptr<ScriptBackend> backend_;
    BackendSwap swap_;
};

// The file is opened in binary and a trailing '\r' is stripped here, so CRLF scripts parse the
// same as LF ones. number counts every physical line, including lines that yield neither an event
// nor an error and are skipped. The numbers in messages therefore match the file. A line with no
// event but an error stops reading and names that line.
std::vector<ScriptLine> read_script(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        throw ConfigureInputError(path + ": the script cannot be read");
    }
    std::vector<ScriptLine> lines;
    std::string text;
    for (int number = 1; std::getline(in, text); ++number) {
        if (!text.empty() && text.back() == '\r') {
            text.pop_back();
        }
        std::string error;
        std::optional<kvwin::InputEvent> event = kvwin::parse_input_line(text, error);
        if (!event && !error.empty()) {
            throw ConfigureInputError(path + ": line " + std::to_string(number) + ": " + error);
        }
        if (event) {
            lines.push_back({number, text, std::move(*event)});
        }
    }
    return lines;
}

}  // namespace

std::unique_ptr<ConfigureInput> terminal_input(const std::string& screenshot_dir)
{
    // Both standard input and standard output must be terminals. The check runs before
    // TerminalInput is built, so no picture folder is made when it fails.
    if (isatty(STDIN_FILENO) == 0 || isatty(STDOUT_FILENO) == 0) {
        throw ConfigureInputError("the Custom Properties dialog needs a terminal to be shown on (standard input and "
                                  "output are not one); run kavel configure in a terminal, or give its input with "
                                  "--script FILE");
    }
    return std::make_unique<TerminalInput>(screenshot_dir);
}

std::unique_ptr<ConfigureInput> script_input(const std::string& script_path, const std::string& screenshot_dir)
{
    // read_script runs before ScriptInput is constructed, so a bad script throws before the
    // picture folder is made.
    return std::make_unique<ScriptInput>(read_script(script_path), screenshot_dir);
}

void restore_terminal_on_signal() noexcept
{
    // A noexcept entry point for a signal handler that only forwards the call to kvwin.
    kvwin::restore_terminal_after_signal();
}

}  // namespace kavel
