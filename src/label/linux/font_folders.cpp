#include "label/font_folders.h"

#include <cstdlib>
#include <string_view>

namespace quorvane {

namespace {

std::string environment(const char* name) {
  const char* value = std::getenv(name);
  return value != nullptr ? value : "";
}

}  // namespace

std::vector<std::filesystem::path> system_font_folders() {
  std::vector<std::filesystem::path> folders;
  std::string data_dirs = environment("XDG_DATA_DIRS");
  if (data_dirs.empty()) data_dirs = "/usr/local/share:/usr/share";
  std::string_view rest = data_dirs;
  while (!rest.empty()) {
    const std::size_t colon = rest.find(':');
    const std::string_view entry = rest.substr(0, colon);
    // Relative entries are not meaningful here and are skipped, as are empty ones.
    if (entry.starts_with('/')) folders.push_back(std::filesystem::path(entry) / "fonts");
    if (colon == std::string_view::npos) break;
    rest.remove_prefix(colon + 1);
  }
  const std::string home = environment("HOME");
  const std::string data_home = environment("XDG_DATA_HOME");
  if (data_home.starts_with('/')) {
    folders.push_back(std::filesystem::path(data_home) / "fonts");
  } else if (home.starts_with('/')) {
    folders.push_back(std::filesystem::path(home) / ".local" / "share" / "fonts");
  }
  if (home.starts_with('/')) folders.push_back(std::filesystem::path(home) / ".fonts");
  return folders;
}

// The metric-compatible stand-in for the family a Windows system would use.
std::string sans_serif_family_name() { return "Liberation Sans"; }

}  // namespace quorvane
