#include "base/os_error.h"

#include <cerrno>
#include <cstring>

namespace quorvane {

std::string os_error_text(int error_number) {
  char buffer[256];
  // The GNU strerror_r may return a static text instead of filling the buffer.
  const char* message = strerror_r(error_number, buffer, sizeof buffer);
  std::string text = message != nullptr ? message : "";
  while (!text.empty() && (text.back() == ' ' || (text.back() >= '\t' && text.back() <= '\r'))) {
    text.pop_back();
  }
  text += " (os error ";
  text += std::to_string(error_number);
  text += ')';
  return text;
}

std::string last_os_error_text() { return os_error_text(errno); }

}  // namespace quorvane
