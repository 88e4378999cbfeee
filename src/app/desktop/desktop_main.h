#pragma once

#include <string_view>

namespace quorvane {

// The desktop application (window, page, tray and the GTK and WebKit libraries under them) is a
// module that only the desktop role loads; the program finds it by this name and calls it
// through this exported symbol.
inline constexpr std::string_view kDesktopModuleName = "quorvane-desktop";
inline constexpr const char* kDesktopMainSymbol = "quorvane_desktop_main";

// Builds the application and runs its event loop; returns the exit code (0 after "Quit",
// kCannotStartExitCode when it cannot start, with the reason on standard error).
using DesktopMain = int();

}  // namespace quorvane
