#pragma once

#include <string>

namespace quorvane {

// The system's message for an errno value, trailing white space removed, then " (os error N)".
[[nodiscard]] std::string os_error_text(int error_number);

}  // namespace quorvane
