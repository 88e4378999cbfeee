#pragma once

#include <expected>
#include <string>

namespace quorvane {

// Loads the desktop module and runs the desktop application in it: the application's exit code,
// or why the module cannot be loaded. Where this build has no desktop module, fails with the
// desktop role's own text.
[[nodiscard]] std::expected<int, std::string> run_desktop_module();

// What open_settings does: the desktop role started in a new process, not waited for. Fails with
// the system's text, or, where this build has no desktop module, with the desktop role's own
// text and without starting anything.
[[nodiscard]] std::expected<void, std::string> open_setup_window();

}  // namespace quorvane
