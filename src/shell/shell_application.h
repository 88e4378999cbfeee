#pragma once

#include <expected>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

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

class ShellApplication;
using TrayMenuHandler = std::function<void(ShellApplication&, const TrayMenuEvent&)>;

// What the tray icon is made of.
struct TrayIconDefinition {
  AppIcon icon;
  std::vector<TrayMenuItem> menu;
  TrayMenuHandler on_menu_event;
};

// The running desktop application, as its hooks see it.
class ShellApplication {
 public:
  virtual ~ShellApplication() = default;
  // The window with this label, or none.
  [[nodiscard]] virtual ShellWindow* get_window(std::string_view label) = 0;
  [[nodiscard]] virtual std::optional<AppIcon> default_window_icon() const = 0;
  // The icon lives as long as the application.
  [[nodiscard]] virtual std::expected<void, std::string> create_tray_icon(
      TrayIconDefinition tray) = 0;
  // Ends the event loop; the process then exits with `code`.
  virtual void exit(int code) = 0;
};

}  // namespace quorvane
