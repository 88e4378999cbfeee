#pragma once

#include <expected>
#include <string>
#include <vector>

namespace quorvane::platform {

// What a finished child process left behind.
struct ProcessOutput {
  int exit_code = 0;
  std::string standard_output;
  std::string standard_error;

  bool operator==(const ProcessOutput&) const = default;
};

// Runs `program` with `arguments` (a program that names no folder is looked up on the search
// path on Linux, and taken from the system folder on Windows, never from beside the executable or
// the current folder), hidden, with standard input from the null device, and waits for it to end, however long that
// takes. Both outputs are captured whole. A child ended by a signal reports 128 plus the signal
// number. Fails with the operating system's error text when the program cannot be started.
[[nodiscard]] std::expected<ProcessOutput, std::string> run_process(
    const std::string& program, const std::vector<std::string>& arguments);

}  // namespace quorvane::platform
