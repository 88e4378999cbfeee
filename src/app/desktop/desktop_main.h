#pragma once

#include <string_view>

namespace quorvane {

// The desktop application (window, page, tray and the GTK and WebKit libraries under them) is a
// module that only the desktop role loads.
inline constexpr std::string_view kDesktopModule = "quorvane-desktop";
inline constexpr const char* kDesktopEntry = "quorvane_desktop_main";

// Builds the application and runs its event loop; returns the exit code (0 after "Quit", 101
// when it cannot start, with the reason on standard error).
using DesktopEntry = int();

}  // namespace quorvane
