#pragma once

#include <expected>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "shell/app_context.h"
#include "shell/command_bridge.h"
#include "shell/embedded_assets.h"

namespace quorvane {

// A window of the desktop application. Each call reports whether it took effect.
class ShellWindow {
 public:
  virtual ~ShellWindow() = default;
  [[nodiscard]] virtual std::string_view label() const = 0;
  virtual bool show() = 0;
  virtual bool set_focus() = 0;
  virtual bool hide() = 0;
};

// An event delivered to a window. Only a close request can be vetoed.
class WindowEvent {
 public:
  enum class Kind { CloseRequested, Other };

  explicit WindowEvent(Kind kind) : kind_(kind) {}
  [[nodiscard]] Kind kind() const { return kind_; }
  void prevent_close() {
    if (kind_ == Kind::CloseRequested) close_prevented_ = true;
  }
  [[nodiscard]] bool close_prevented() const { return close_prevented_; }

 private:
  Kind kind_;
  bool close_prevented_ = false;
};

struct TrayMenuItem {
  std::string id;
  std::string text;
  bool enabled = true;
};

struct TrayMenuEvent {
  std::string id;
};

class DesktopApplication;
using TrayMenuHandler = std::function<void(DesktopApplication&, const TrayMenuEvent&)>;

// What the tray icon is made of.
struct TrayIconDefinition {
  AppIcon icon;
  std::vector<TrayMenuItem> menu;
  TrayMenuHandler on_menu_event;
};

// The running desktop application: its owner runs it, its hooks act on it.
class DesktopApplication {
 public:
  virtual ~DesktopApplication() = default;
  // Creates the window, runs the set-up hook and then the event loop until exit() is called.
  // Returns the exit code, or the set-up hook's failure.
  [[nodiscard]] virtual std::expected<int, std::string> run() = 0;

  // The window with this label, or none.
  [[nodiscard]] virtual ShellWindow* get_window(std::string_view label) = 0;
  [[nodiscard]] virtual std::optional<AppIcon> default_window_icon() const = 0;
  // The icon lives as long as the application.
  [[nodiscard]] virtual std::expected<void, std::string> create_tray_icon(
      TrayIconDefinition tray) = 0;
  // Ends the event loop; the process then exits with `code`.
  virtual void exit(int code) = 0;
};

// The hooks the application is built with; each is called on the application's own thread.
struct DesktopApplicationHooks {
  // Runs once when the application is ready; a failure ends the start-up.
  std::function<std::expected<void, std::string>(DesktopApplication&)> setup;
  // Sees every event of every window.
  std::function<void(ShellWindow&, WindowEvent&)> on_window_event;
  // Serves the page's commands.
  CommandHandler invoke_handler;
};

// Connects to the display and makes the application; fails with the reason it cannot start.
[[nodiscard]] std::expected<std::unique_ptr<DesktopApplication>, std::string>
build_desktop_application(DesktopApplicationHooks hooks, AppContext context);

}  // namespace quorvane
