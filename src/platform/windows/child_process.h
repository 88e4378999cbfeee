#pragma once

#include <windows.h>

#include <expected>
#include <string>
#include <vector>

#include "platform/process_runner.h"

namespace quorvane::platform {

// Runs the program as run_process does; a failure to start it is the system's error code.
[[nodiscard]] std::expected<ProcessOutput, DWORD> run_hidden_process(
    const std::string& program, const std::vector<std::string>& arguments);

}  // namespace quorvane::platform
