#pragma once

#include <expected>
#include <filesystem>
#include <string>

namespace quorvane::platform {

// The full path of the running executable, or the operating system's error text. After an
// upgrade has replaced or removed the running file, it is still the path it was started from.
[[nodiscard]] std::expected<std::filesystem::path, std::string> own_executable_path();

}  // namespace quorvane::platform
