#pragma once

#include <expected>
#include <string>

#include "shell/desktop_application.h"

namespace quorvane {

// The set-up hook: the tray icon with its menu "Open setup" / "Quit". A failure is fatal.
[[nodiscard]] std::expected<void, std::string> setup_tray(DesktopApplication& app);

// "show" shows and focuses the window "main"; "quit" ends the application with code 0; any other
// id is ignored.
void handle_tray_menu_event(DesktopApplication& app, const TrayMenuEvent& event);

// The window-event hook: a close request is vetoed and the window hidden instead.
void hide_on_close(ShellWindow& window, WindowEvent& event);

}  // namespace quorvane
