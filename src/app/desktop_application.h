#pragma once

#include <expected>
#include <string>

namespace quorvane {

// The tray and the setup window, after the registration refresh: the application's exit code,
// or why it cannot be built.
[[nodiscard]] std::expected<int, std::string> run_desktop_application();

}  // namespace quorvane
