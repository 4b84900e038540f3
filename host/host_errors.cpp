#include "host_errors.h"

#include <cstdio>
#include <string>

#include "win32/text.h"

namespace kavel {

std::string exception_report(const KT_Exception& error) {
  std::string text = "kavel: ";
  text += error.what();
  const int traces = error.get_trace_count();
  if (traces > 0) {
    text += "\n  passed through:";
    for (int i = 0; i < traces; ++i) {
      text += (i == 0 ? " " : ", ");
      text += kvwin::to_utf8(error.get_trace(i));
    }
  }
  return text;
}

void report_exception(const KT_Exception& error) {
  std::fprintf(stderr, "%s\n", exception_report(error).c_str());
}

void report_exception(KT_Exception* error) {
  if (error == nullptr) {
    std::fprintf(stderr, "kavel: an unknown error was raised\n");
    return;
  }
  report_exception(*error);
  delete error;
}

void Terminal_Error_Handler::report(const Record& record) noexcept {
  std::fprintf(stderr, "kavel: %s\n", record.text.c_str());
}

}  // namespace kavel
