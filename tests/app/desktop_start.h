#pragma once

#include <filesystem>
#include <map>
#include <string>

#include "support/temp_dir.h"

namespace quorvane::testing {

// The line with which this build's desktop role ends when the tests start it: there is no
// display on Linux, and the Windows build has no setup window.
extern const std::string kDesktopCannotStart;

// Environment entries under which the program has no per-user data folder, so that every
// registration fails with "Local app data unavailable".
std::map<std::string, std::string> without_local_app_data();

// The data folder of the program run with `home`'s environment: inside it on Linux; on Windows,
// where known folders cannot be moved, the user's own, which the test has claimed.
std::filesystem::path program_data_dir(const TempHome& home);

// Whether a desktop start has refreshed the registration in full: the manifest and, on Windows,
// the browser's key that reg.exe adds after it.
bool registration_written(const std::filesystem::path& manifest);

}  // namespace quorvane::testing
