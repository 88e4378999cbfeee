#pragma once

#include <windows.h>

#include <chrono>
#include <expected>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "platform/process_output.h"

namespace quorvane::platform {

// Runs `program`, a full path that is never looked up, with `arguments`: hidden, standard input
// from the null device, both outputs captured whole, and nothing of the caller's inherited but
// those three handles. The child runs in a job of its own, so whatever it starts ends with it, or
// when the caller is gone. With a `bound`, a child still running then is ended with everything it
// started, and the run fails with ERROR_TIMEOUT. A failure is the system's error code.
[[nodiscard]] std::expected<ProcessOutput, DWORD> run_hidden_process(
    const std::filesystem::path& program, const std::vector<std::string>& arguments,
    std::optional<std::chrono::milliseconds> bound = std::nullopt);

}  // namespace quorvane::platform
