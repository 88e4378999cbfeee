#pragma once

#include <filesystem>
#include <optional>

namespace quorvane::platform {

// The current user's local application data folder, or none when it cannot be obtained.
[[nodiscard]] std::optional<std::filesystem::path> local_app_data_folder();

// The folder the host manifest lives under: the LOCALAPPDATA variable, which the browser's own
// installation resolves the same way; none when it is not set or not an absolute path.
[[nodiscard]] std::optional<std::filesystem::path> local_app_data_variable();

// The current user's roaming application data folder, or none when it cannot be obtained.
[[nodiscard]] std::optional<std::filesystem::path> roaming_app_data_folder();

}  // namespace quorvane::platform
