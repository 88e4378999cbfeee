#include "app/desktop_start.h"

namespace quorvane::testing {

const std::string kDesktopCannotStart =
    "Quorvane failed to start: this Windows build has no setup window\n";

std::map<std::string, std::string> without_local_app_data() { return {{"LOCALAPPDATA", ""}}; }

}  // namespace quorvane::testing
