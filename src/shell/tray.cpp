/*
 * Builds the tray icon with its two-entry menu and supplies the hooks that keep the main window
 * reachable. handle_tray_menu_event matches the menu's ids "show" and "quit", and hide_on_close
 * turns a window close into a hide.
 */
#include "shell/tray.h"

#include "shell/app_context.h"

namespace quorvane {

std::expected<void, std::string> setup_tray(DesktopApplication& app) {
  auto icon = app.default_window_icon();
  if (!icon) return std::unexpected(std::string("the application icon is missing from this build"));
  TrayIconDefinition tray{
      .icon = *icon,
      .menu = {{"show", "Open setup", true}, {"quit", "Quit", true}},
      .on_menu_event = handle_tray_menu_event,
  };
  return app.create_tray_icon(std::move(tray));
}

void handle_tray_menu_event(DesktopApplication& app, const TrayMenuEvent& event) {
  if (event.id == "show") {
    if (ShellWindow* window = app.get_window(kMainWindowLabel)) {
      // Either step may fail; the other is still worth trying.
      (void)window->show();
      (void)window->set_focus();
    }
  } else if (event.id == "quit") {
    app.exit(0);
  }
}

void hide_on_close(ShellWindow& window, WindowEvent& event) {
  if (event.kind() != WindowEvent::Kind::CloseRequested) return;
  // The veto comes first, and hiding is attempted whatever it reports.
  event.prevent_close();
  (void)window.hide();
}

}  // namespace quorvane
