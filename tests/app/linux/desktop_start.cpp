#include "app/desktop_start.h"

namespace quorvane::testing {

const std::string kDesktopCannotStart = "Quorvane failed to start: cannot open the display\n";

// The XDG folders are unset by the session already.
std::map<std::string, std::string> without_local_app_data() { return {{"HOME", ""}}; }

std::filesystem::path program_data_dir(const TempHome& home) { return home.data_dir(); }

bool registration_written(const std::filesystem::path& manifest) {
  return std::filesystem::exists(manifest);
}

}  // namespace quorvane::testing
