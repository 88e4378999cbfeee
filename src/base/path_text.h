#pragma once

#include <filesystem>
#include <optional>
#include <string>

namespace quorvane {

// A path as UTF-8 text, or none when the system's spelling of it has no exact UTF-8 form.
[[nodiscard]] std::optional<std::string> path_utf8(const std::filesystem::path& path);

// The same, with what has no UTF-8 form replaced by U+FFFD.
[[nodiscard]] std::string path_utf8_lossy(const std::filesystem::path& path);

}  // namespace quorvane
