// Display backends: where what a person would see goes. The headless backend (default)
// records every message box and answers it from a script queue or with its default button,
// records what happens to windows, drives input and renders a window to a PNG file; the
// terminal backend prints message boxes on standard error, answers the default button and
// shows a window with a progress bar as a progress line. The host program chooses one with
// kvwin::set_display_backend, or the environment variable KV_DISPLAY ("headless" or
// "terminal") chooses at first use.
#pragma once

#include <cstdint>
#include <cstdio>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "win32/gdi.h"
#include "win32/input.h"
#include "win32/types.h"
#include "win32/window.h"

namespace kvwin {

struct MessageBoxRecord {
    HWND owner = nullptr;
    std::u16string text;
    std::u16string caption;
    UINT style = 0;
    int answer = 0;
};

// The buttons of a message box style, in the order shown (IDOK, IDCANCEL, ...), and the
// button that Enter would press (MB_DEFBUTTONn; the first when n is out of range).
KV_API std::vector<int> message_box_buttons(UINT style);
KV_API int message_box_default_button(UINT style);

// What happened to a window; the backend looks at the window itself for the details.
enum class WindowEvent { created, shown, hidden, text_changed, state_changed, painted, destroyed };

struct ProgressInfo {
    int min = 0;
    int max = 0;
    int position = 0;
    int step = 0;
};

// Combo boxes: the entries, the selection and whether the list is open.
struct ComboEntry {
    std::u16string text;
    ULONG_PTR data = 0;
};
struct ComboInfo {
    std::vector<ComboEntry> entries;
    int selection = -1;  // -1: none
    bool dropped = false;
    int item_height = 0;  // of an owner-drawn list: what WM_MEASUREITEM answered
};

// Edits: the text is WindowInfo::text.
struct EditInfo {
    int limit = 0;
    int selection_start = 0;  // the selection; the caret is at selection_end
    int selection_end = 0;
    bool modified = false;
};

// Trackbars.
struct TrackbarInfo {
    int min = 0;
    int max = 0;
    int position = 0;
    int tic_frequency = 0;
    int page_size = 0;
    int line_size = 0;
    bool dragging = false;  // the thumb is held
};

// A window as the window manager holds it.
struct WindowInfo {
    HWND handle = nullptr;
    std::u16string class_name;
    std::u16string text;
    DWORD style = 0;
    DWORD ex_style = 0;
    RECT rect{};    // window rectangle: the parent's client coordinates for a child, else screen
    RECT client{};  // client rectangle, from (0, 0)
    UINT_PTR id = 0;
    HWND parent = nullptr;
    HWND owner = nullptr;
    bool visible = false;  // the window's own WS_VISIBLE
    bool enabled = true;
    bool is_dialog = false;
    bool ended = false;  // EndDialog was called
    INT_PTR end_result = 0;
    std::vector<HWND> children;            // creation order
    std::optional<ProgressInfo> progress;  // progress bars
    HBITMAP image = nullptr;               // static controls
    UINT check = 0;                        // buttons
    std::optional<ComboInfo> combo;        // combo boxes
    std::optional<EditInfo> edit;          // edits
    std::optional<TrackbarInfo> trackbar;  // trackbars
    bool focused = false;                  // has the keyboard focus
    bool needs_paint = false;              // changed since the last paint step
    DWORD help_id = 0;                     // help context id
    int default_id = 0;                    // dialogs: the default button's id (0: none)
};

// Nothing for a handle that is not a window.
KV_API std::optional<WindowInfo> window_info(HWND window);
// Top-level windows in creation order.
KV_API std::vector<HWND> top_level_windows();

// A window drawn as a person would see it: 0x00RRGGBB pixels, top row first.
struct Image {
    int width = 0;
    int height = 0;
    std::vector<std::uint32_t> pixels;

    // The colour of a pixel as a colour word (0x00BBGGRR); CLR_INVALID outside the picture.
    COLORREF color_at(int x, int y) const
    {
        if (x < 0 || y < 0 || x >= width || y >= height) {
            return CLR_INVALID;
        }
        const std::uint32_t p =
            pixels[static_cast<std::size_t>(y) * static_cast<std::size_t>(width) + static_cast<std::size_t>(x)];
        return ((p & 0xFFu) << 16) | (p & 0xFF00u) | ((p >> 16) & 0xFFu);
    }
};
// Every window of the tree painted through the paint step (what owners draw included), the
// window itself also when it is hidden.
KV_API std::optional<Image> render_window(HWND window);
// Where a window's client area begins on the picture of its top-level window.
KV_API std::optional<POINT> client_on_picture(HWND window);

// The paint step: every window of the tree that changed since it was last painted paints
// itself now. Owner-drawn combo boxes send WM_DRAWITEM to their parent, trackbars send
// NM_CUSTOMDRAW; a state change never paints by itself. dc: the device context to draw into
// (null: each window's own, GetDC). Backends call this when their input is handled, as a
// message loop paints when its queue is empty; windows that a paint handler changes again
// are painted again, a bounded number of times.
KV_API void paint_window(HWND window, HDC dc = nullptr);
// Writes an image as an 8-bit RGB PNG file; false when the file cannot be written.
KV_API bool write_png(const Image& image, const std::string& path);

// The one-line summary of a window with a progress bar, as the terminal shows it: the
// caption, then its texts and bars from top to bottom ("Current Page [####      ] 40%").
// Empty for a window without a progress bar. width: the bars' width in characters.
KV_API std::string progress_line(HWND window, int width = 20);

// A common file dialog as GetOpenFileNameW / GetSaveFileNameW ask for it (win32/commdlg.h).
struct FileDialogRequest {
    HWND owner = nullptr;
    bool save = false;  // a Save As dialog, else an Open dialog
    std::u16string title;
    std::vector<std::pair<std::u16string, std::u16string>> filters;  // (description, patterns)
    DWORD filter_index = 0;                                          // 1-based, 0: none chosen
    std::u16string initial_folder;
    std::u16string file_name;  // the name the dialog starts with
    std::u16string default_extension;
    DWORD flags = 0;  // OFN_ flags
};

class KV_API DisplayBackend {
public:
    virtual ~DisplayBackend();
    // Answers the id of the chosen button.
    virtual int message_box(HWND owner, const std::u16string& text, const std::u16string& caption, UINT style) = 0;
    // Something happened to a window. Default: nothing.
    virtual void window_event(HWND window, WindowEvent event);
    // Gives a modal dialog its input until it has ended (EndDialog) or the backend has no more.
    // Default: no input.
    virtual void run_modal(HWND dialog);
    // The path the user chooses in a file dialog (as typed: relative to the initial folder or
    // full), or nothing when the user cancels. Asked again after the dialog refused an answer.
    // Default: cancel.
    virtual std::optional<std::u16string> file_dialog(const FileDialogRequest& request);
};

struct WindowEventRecord {
    HWND window = nullptr;
    WindowEvent event = WindowEvent::created;
};

class KV_API HeadlessBackend : public DisplayBackend {
public:
    int message_box(HWND owner, const std::u16string& text, const std::u16string& caption, UINT style) override;
    // Answers for the next message boxes, in order; an answer that is not one of the box's
    // buttons is ignored in favour of the default button.
    void push_answer(int button);
    std::vector<MessageBoxRecord> message_boxes() const;
    // Forgets the message boxes, their answers and the window events.
    void clear();

    void window_event(HWND window, WindowEvent event) override;
    std::vector<WindowEventRecord> window_events() const;

    // Input as a person gives it. A click on a disabled or hidden control does nothing and
    // answers false; a button notifies its parent (WM_COMMAND, BN_CLICKED).
    bool click(HWND control);
    // The close box of a window: WM_CLOSE (a dialog turns it into IDCANCEL).
    bool close(HWND window);
    // Renders the window (render_window) into a PNG file.
    bool save_png(HWND window, const std::string& path);

    // Input for the next modal dialogs, in order: each action gets the running dialog and acts
    // as a person would (click, close, type with SetDlgItemTextW, ...). A modal loop takes
    // actions until its dialog has ended; a dialog opened by an action (a nested modal
    // dialog) takes the next ones until it has ended.
    void push_input(std::function<void(HWND dialog)> action);
    // An event (apply_input); answer and file events queue their answer (push_answer,
    // push_file_answer) when the loop reaches them, so that a script gives the answer before
    // the action that asks for it.
    void push_input(const InputEvent& event);
    // A script in the text form of win32/input.h; nothing is queued when a line is bad.
    bool push_script(std::string_view text, std::string& error);
    void run_modal(HWND dialog) override;

    // File dialogs: each takes the next answer (a path, or nothing for Cancel); without one it
    // is cancelled. Every request is recorded.
    std::optional<std::u16string> file_dialog(const FileDialogRequest& request) override;
    void push_file_answer(std::optional<std::u16string> path);
    std::vector<FileDialogRequest> file_dialogs() const;

private:
    mutable std::mutex mutex_;
    std::deque<int> answers_;
    std::vector<MessageBoxRecord> records_;
    std::vector<WindowEventRecord> events_;
    std::deque<std::function<void(HWND)>> input_;
    std::deque<std::optional<std::u16string>> file_answers_;
    std::vector<FileDialogRequest> file_requests_;
};

// Message boxes as "caption: text" lines. A visible top-level window with a progress bar is
// shown as its progress_line: on a terminal one live line, redrawn in place when it changes
// and cleared when the window is hidden or destroyed; elsewhere (a pipe, a file) one line
// when the window appears, one when its texts change and one with the last state when it
// goes, never a line per progress step.
class KV_API TerminalBackend : public DisplayBackend {
public:
    // The stream (standard error by default) is not owned.
    explicit TerminalBackend(std::FILE* stream = stderr);
    ~TerminalBackend() override;
    int message_box(HWND owner, const std::u16string& text, const std::u16string& caption, UINT style) override;
    void window_event(HWND window, WindowEvent event) override;
    // When standard input and output are a terminal, a modal dialog is a screen (ncurses) that
    // a person works with the keyboard until the dialog ends; message boxes and file dialogs
    // shown meanwhile are screens over it. Elsewhere the dialog gets no input (and closes).
    void run_modal(HWND dialog) override;
    // Over a dialog screen, a screen of its own; otherwise asks for the path on the stream and
    // reads a line from standard input: an empty line takes the suggested name (cancels when
    // there is none), end of input cancels.
    std::optional<std::u16string> file_dialog(const FileDialogRequest& request) override;

private:
    void clear_live_line();
    void write(const std::string& text);

    std::mutex mutex_;
    std::FILE* stream_;
    bool live_;             // the stream is a terminal
    HWND shown_ = nullptr;  // the window the line is about
    std::string line_;      // what was shown last (the live line, or the state last written)
    std::string texts_;     // the texts part of the state last written (not a terminal)
    bool on_screen_ = false;
};

// Puts the terminal back as it was before a dialog screen opened, with async-signal-safe
// calls only: for a signal handler that ends the process while a screen is up.
KV_API void restore_terminal_after_signal() noexcept;

// The current backend (never null). Setting null goes back to the shared headless backend.
KV_API DisplayBackend& display_backend();
// The same, held for the length of a use (safe against a concurrent change of backend).
KV_API std::shared_ptr<DisplayBackend> display_backend_shared();
KV_API void set_display_backend(std::shared_ptr<DisplayBackend> backend);
// The process's shared headless backend (what display_backend() is by default).
KV_API HeadlessBackend& headless_backend();

}  // namespace kvwin
