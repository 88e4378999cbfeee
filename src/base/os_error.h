#pragma once

#include <string>

namespace quorvane {

// The system's message for one of its error codes (an errno value on Linux, a Win32 error code on
// Windows), trailing white space removed, then " (os error N)".
[[nodiscard]] std::string os_error_text(int error_code);

// The same for the error that this thread's latest failed system call left behind.
[[nodiscard]] std::string last_os_error_text();

// How both are written: `message` with its trailing white space removed, then " (os error N)".
[[nodiscard]] std::string format_os_error(std::string message, int error_code);

}  // namespace quorvane
