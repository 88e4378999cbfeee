/*
 * Trims trailing spaces, tabs and line breaks, then appends the code: "Permission denied\n" with
 * 13 gives "Permission denied (os error 13)".
 */
#include "base/os_error.h"

namespace quorvane {

std::string format_os_error(std::string message, int error_code) {
  while (!message.empty() &&
         (message.back() == ' ' || (message.back() >= '\t' && message.back() <= '\r'))) {
    message.pop_back();
  }
  message += " (os error ";
  message += std::to_string(error_code);
  message += ')';
  return message;
}

}  // namespace quorvane
