// Display backends: where what a person would see goes. The headless backend (default)
// records every message box and answers it from a script queue or with its default button;
// the terminal backend prints message boxes on standard error and answers the default
// button. The host program chooses one with kvwin::set_display_backend, or the environment
// variable KV_DISPLAY ("headless" or "terminal") chooses at first use.
#pragma once

#include <deque>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "win32/types.h"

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

class KV_API DisplayBackend {
 public:
  virtual ~DisplayBackend();
  // Answers the id of the chosen button.
  virtual int message_box(HWND owner, const std::u16string& text, const std::u16string& caption,
                          UINT style) = 0;
};

class KV_API HeadlessBackend : public DisplayBackend {
 public:
  int message_box(HWND owner, const std::u16string& text, const std::u16string& caption,
                  UINT style) override;
  // Answers for the next message boxes, in order; an answer that is not one of the box's
  // buttons is ignored in favour of the default button.
  void push_answer(int button);
  std::vector<MessageBoxRecord> message_boxes() const;
  void clear();

 private:
  mutable std::mutex mutex_;
  std::deque<int> answers_;
  std::vector<MessageBoxRecord> records_;
};

class KV_API TerminalBackend : public DisplayBackend {
 public:
  int message_box(HWND owner, const std::u16string& text, const std::u16string& caption,
                  UINT style) override;
};

// The current backend (never null). Setting null goes back to the shared headless backend.
KV_API DisplayBackend& display_backend();
// The same, held for the length of a use (safe against a concurrent change of backend).
KV_API std::shared_ptr<DisplayBackend> display_backend_shared();
KV_API void set_display_backend(std::shared_ptr<DisplayBackend> backend);
// The process's shared headless backend (what display_backend() is by default).
KV_API HeadlessBackend& headless_backend();

}  // namespace kvwin
