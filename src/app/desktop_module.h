#pragma once

#include <expected>
#include <string>

namespace quorvane {

// The tray and the setup window, after the registration refresh: the application's exit code,
// or why it cannot be built.
[[nodiscard]] std::expected<int, std::string> run_desktop_application();

// What open_settings does: the desktop role started in a new process, not waited for. Fails with
// the system's text, or, where this build has no setup window, with the desktop role's own text
// and without starting anything.
[[nodiscard]] std::expected<void, std::string> open_setup_window();

}  // namespace quorvane
