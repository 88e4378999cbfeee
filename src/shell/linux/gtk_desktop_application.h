#pragma once

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "shell/desktop_application.h"

struct _AppIndicator;

namespace quorvane {

class GtkShellWindow;

// The desktop application on GTK 3 with a WebKitGTK page and an AppIndicator tray icon.
class GtkDesktopApplication final : public DesktopApplication {
 public:
  GtkDesktopApplication(DesktopApplicationHooks hooks, AppContext context);
  ~GtkDesktopApplication() override;
  GtkDesktopApplication(const GtkDesktopApplication&) = delete;
  GtkDesktopApplication& operator=(const GtkDesktopApplication&) = delete;

  std::expected<int, std::string> run() override;

  // The part of run() before the event loop: the window with its page, then the set-up hook.
  // Runs once; run() skips it when it has run.
  [[nodiscard]] std::expected<void, std::string> start();

  ShellWindow* get_window(std::string_view label) override;
  std::optional<AppIcon> default_window_icon() const override;
  std::expected<void, std::string> create_tray_icon(TrayIconDefinition tray) override;
  void exit(int code) override;

  // The widgets, for whoever drives the application from inside the process.
  [[nodiscard]] GtkWidget* window_widget() const { return window_; }
  [[nodiscard]] WebKitWebView* web_view() const { return view_; }
  [[nodiscard]] const std::vector<GtkWidget*>& tray_menu_items() const { return menu_items_; }
  [[nodiscard]] std::optional<int> exit_code() const { return exit_code_; }

  // Signal glue; not for callers.
  void deliver_window_event(WindowEvent& event);
  void deliver_menu_event(const std::string& id);
  void serve_request(WebKitURISchemeRequest* request) const;
  void receive_page_message(JSCValue* message, WebKitScriptMessageReply* reply);
  void forget_window();
  void load_page();

 private:
  void create_window();

  DesktopApplicationHooks hooks_;
  AppContext context_;
  GMainLoop* loop_ = nullptr;
  GdkPixbuf* icon_ = nullptr;
  WebKitWebContext* web_context_ = nullptr;
  WebKitUserContentManager* content_manager_ = nullptr;
  GtkWidget* window_ = nullptr;
  WebKitWebView* view_ = nullptr;
  std::unique_ptr<GtkShellWindow> shell_window_;
  GtkWidget* menu_ = nullptr;
  std::vector<GtkWidget*> menu_items_;
  TrayMenuHandler menu_handler_;
  _AppIndicator* indicator_ = nullptr;
  std::optional<int> exit_code_;
  bool started_ = false;
};

}  // namespace quorvane
