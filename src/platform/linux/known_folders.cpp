#include "platform/known_folders.h"

#include <cstdlib>
#include <ranges>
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

// The shared data folders: the absolute entries of $XDG_DATA_DIRS, or its default when it is
// unset or empty.
std::vector<std::filesystem::path> data_folders() {
  const char* value = std::getenv("XDG_DATA_DIRS");
  const std::string_view list =
      value != nullptr && *value != '\0' ? value : "/usr/local/share:/usr/share";
  std::vector<std::filesystem::path> folders;
  for (const auto entry : std::views::split(list, ':')) {
    std::filesystem::path folder(std::string_view(entry.begin(), entry.end()));
    if (folder.is_absolute()) folders.push_back(std::move(folder));
  }
  return folders;
}

}  // namespace

std::optional<std::filesystem::path> local_app_data_folder() {
  return xdg_folder("XDG_DATA_HOME", ".local/share");
}

std::optional<std::filesystem::path> local_app_data_variable() { return local_app_data_folder(); }

std::optional<std::filesystem::path> roaming_app_data_folder() {
  return xdg_folder("XDG_CONFIG_HOME", ".config");
}

std::vector<std::filesystem::path> font_folders() {
  std::vector<std::filesystem::path> folders;
  for (const std::filesystem::path& data : data_folders()) folders.push_back(data / "fonts");
  if (auto local = local_app_data_folder()) folders.push_back(*local / "fonts");
  if (auto home = absolute_variable("HOME")) folders.push_back(*home / ".fonts");
  return folders;
}

}  // namespace quorvane::platform
