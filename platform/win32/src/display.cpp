// Display backends and message boxes.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <mutex>
#include <string>

#include "win32/display.h"
#include "win32/system.h"
#include "win32/text.h"
#include "win32/window.h"

namespace kvwin {

std::vector<int> message_box_buttons(UINT style) {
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

int message_box_default_button(UINT style) {
  std::vector<int> buttons = message_box_buttons(style);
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

int HeadlessBackend::message_box(HWND owner, const std::u16string& text,
                                 const std::u16string& caption, UINT style) {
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

void HeadlessBackend::push_answer(int button) {
  std::lock_guard<std::mutex> guard(mutex_);
  answers_.push_back(button);
}

std::vector<MessageBoxRecord> HeadlessBackend::message_boxes() const {
  std::lock_guard<std::mutex> guard(mutex_);
  return records_;
}

void HeadlessBackend::clear() {
  std::lock_guard<std::mutex> guard(mutex_);
  records_.clear();
  answers_.clear();
}

int TerminalBackend::message_box(HWND, const std::u16string& text, const std::u16string& caption,
                                 UINT style) {
  std::string line = to_utf8(caption);
  line += ": ";
  line += to_utf8(text);
  line += '\n';
  std::fwrite(line.data(), 1, line.size(), stderr);
  std::fflush(stderr);
  return message_box_default_button(style);
}

namespace {

std::mutex& backend_lock() {
  static std::mutex lock;
  return lock;
}

std::shared_ptr<DisplayBackend>& current_backend() {
  static std::shared_ptr<DisplayBackend> backend;
  return backend;
}

bool backend_chosen = false;

}  // namespace

HeadlessBackend& headless_backend() {
  static HeadlessBackend backend;
  return backend;
}

namespace {

// The chosen backend, kept alive by the caller while it shows something.
std::shared_ptr<DisplayBackend> chosen_backend() {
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

std::shared_ptr<DisplayBackend> display_backend_shared() {
  auto backend = chosen_backend();
  if (backend) {
    return backend;
  }
  return std::shared_ptr<DisplayBackend>(std::shared_ptr<DisplayBackend>(), &headless_backend());
}

DisplayBackend& display_backend() { return *display_backend_shared(); }

void set_display_backend(std::shared_ptr<DisplayBackend> backend) {
  std::lock_guard<std::mutex> guard(backend_lock());
  backend_chosen = true;
  current_backend() = std::move(backend);
}

}  // namespace kvwin

int MessageBoxW(HWND owner, LPCWSTR text, LPCWSTR caption, UINT type) {
  if (kvwin::message_box_buttons(type).empty()) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  const std::u16string body = text != nullptr ? std::u16string(text) : std::u16string();
  const std::u16string title = caption != nullptr ? std::u16string(caption) : u"Error";
  const auto backend = kvwin::display_backend_shared();
  return backend->message_box(owner, body, title, type);
}
