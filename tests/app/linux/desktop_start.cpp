#include "app/desktop_start.h"

namespace quorvane::testing {

const std::string kDesktopCannotStart = "Quorvane failed to start: cannot open the display\n";

// The XDG folders are unset by the session already.
std::map<std::string, std::string> without_local_app_data() { return {{"HOME", ""}}; }

}  // namespace quorvane::testing
