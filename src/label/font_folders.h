#pragma once

#include <filesystem>
#include <string>
#include <vector>

namespace quorvane {

// The folders the system's fonts live in, searched with all their subfolders, in order.
[[nodiscard]] std::vector<std::filesystem::path> system_font_folders();

// The family that the generic sans-serif class stands for on this system.
[[nodiscard]] std::string sans_serif_family_name();

}  // namespace quorvane
