#pragma once

#include <string>

namespace quorvane::platform {

// What a finished child process left behind, or an answer given in that shape.
struct ProcessOutput {
  int exit_code = 0;
  std::string standard_output;
  std::string standard_error;

  bool operator==(const ProcessOutput&) const = default;
};

}  // namespace quorvane::platform
