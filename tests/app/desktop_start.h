#pragma once

#include <map>
#include <string>

namespace quorvane::testing {

// The line with which this build's desktop role ends when the tests start it: there is no
// display on Linux, and the Windows build has no setup window.
extern const std::string kDesktopCannotStart;

// Environment entries under which the program has no per-user data folder, so that every
// registration fails with "Local app data unavailable".
std::map<std::string, std::string> without_local_app_data();

}  // namespace quorvane::testing
