#include "platform/known_folders.h"

#include <cstdlib>
#include <string_view>

namespace quorvane::platform {
namespace {

// A variable counts only when it holds an absolute path; anything else is as if it were unset.
std::optional<std::filesystem::path> absolute_variable(const char* name) {
  const char* value = std::getenv(name);
  if (value == nullptr || std::string_view(value).empty()) {
    return std::nullopt;
  }
  std::filesystem::path path(value);
  if (!path.is_absolute()) {
    return std::nullopt;
  }
  return path;
}

std::optional<std::filesystem::path> xdg_folder(const char* variable, const char* home_relative) {
  if (auto folder = absolute_variable(variable)) {
    return folder;
  }
  if (auto home = absolute_variable("HOME")) {
    return *home / home_relative;
  }
  return std::nullopt;
}

}  // namespace

std::optional<std::filesystem::path> local_app_data_folder() {
  return xdg_folder("XDG_DATA_HOME", ".local/share");
}

std::optional<std::filesystem::path> local_app_data_variable() { return local_app_data_folder(); }

std::optional<std::filesystem::path> roaming_app_data_folder() {
  return xdg_folder("XDG_CONFIG_HOME", ".config");
}

}  // namespace quorvane::platform
