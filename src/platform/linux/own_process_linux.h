#pragma once

#include <expected>
#include <filesystem>
#include <string>
#include <vector>

namespace quorvane::platform {

// Starts `program` with `arguments` and does not wait for it; it inherits the environment, the
// current folder and standard error, and gets the null device as standard input and output so
// that it cannot hold or write into the caller's pipes, and nothing else that the caller has open.
// No zombie is left behind. Fails with the operating system's error text when the program cannot
// be started. When `program` is the running executable's path and nothing is there any more, the
// running image itself is started.
[[nodiscard]] std::expected<void, std::string> start_detached(
    const std::filesystem::path& program, const std::vector<std::string>& arguments);

}  // namespace quorvane::platform
