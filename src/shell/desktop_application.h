#pragma once

#include <expected>
#include <functional>
#include <memory>
#include <string>

#include "shell/app_context.h"
#include "shell/command_bridge.h"
#include "shell/shell_application.h"

namespace quorvane {

// The hooks the application is built with; each is called on the application's own thread.
struct DesktopApplicationHooks {
  // Runs once when the application is ready; a failure ends the start-up.
  std::function<std::expected<void, std::string>(ShellApplication&)> setup;
  // Sees every event of every window.
  std::function<void(ShellWindow&, WindowEvent&)> on_window_event;
  // Serves the page's commands.
  CommandHandler invoke_handler;
};

// The desktop application as its owner holds it: what the hooks see, and the event loop.
class DesktopApplication : public ShellApplication {
 public:
  // Creates the window, runs the set-up hook and then the event loop until exit() is called.
  // Returns the exit code, or the set-up hook's failure.
  [[nodiscard]] virtual std::expected<int, std::string> run() = 0;
};

// Connects to the display and makes the application; fails with the reason it cannot start.
[[nodiscard]] std::expected<std::unique_ptr<DesktopApplication>, std::string>
build_desktop_application(DesktopApplicationHooks hooks, AppContext context);

}  // namespace quorvane
