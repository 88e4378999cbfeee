#pragma once

#include <filesystem>
#include <optional>

namespace quorvane::platform {

// The current user's local application data folder, or none when it cannot be obtained.
[[nodiscard]] std::optional<std::filesystem::path> local_app_data_folder();

// The current user's roaming application data folder, or none when it cannot be obtained.
[[nodiscard]] std::optional<std::filesystem::path> roaming_app_data_folder();

}  // namespace quorvane::platform
