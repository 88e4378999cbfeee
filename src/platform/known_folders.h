#pragma once

#include <filesystem>
#include <optional>
#include <vector>

namespace quorvane::platform {

// The current user's local application data folder, or none when it cannot be obtained.
[[nodiscard]] std::optional<std::filesystem::path> local_app_data_folder();

// The folder the host manifest lives under: the LOCALAPPDATA variable, which the browser's own
// installation resolves the same way; none when it is not set or not an absolute path.
[[nodiscard]] std::optional<std::filesystem::path> local_app_data_variable();

// The current user's roaming application data folder, or none when it cannot be obtained.
[[nodiscard]] std::optional<std::filesystem::path> roaming_app_data_folder();

// The folders the system's fonts live in, in the order they are searched, each with all its
// subfolders. A folder whose source is missing is left out.
[[nodiscard]] std::vector<std::filesystem::path> font_folders();

}  // namespace quorvane::platform
