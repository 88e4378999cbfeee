/*
 * Checks the tray and window hooks against a fake window and a fake application that record calls
 * instead of using a toolkit. setup_tray must install a show item and a quit item with the
 * application icon. handle_tray_menu_event acts only on exact ids, and hide_on_close vetoes a
 * close request and hides the window. The fake application returns its one window only for the
 * label main, returns a configurable result from create_tray_icon, and records the exit code.
 */
#include "shell/tray.h"

#include <gtest/gtest.h>

#include <optional>
#include <vector>

namespace quorvane {
namespace {

class FakeWindow final : public ShellWindow {
 public:
  std::string_view label() const override { return "main"; }
  bool show() override {
    calls.push_back("show");
    return true;
  }
  bool set_focus() override {
    calls.push_back("focus");
    return false;  // a failure that must not stop anything
  }
  // Hiding reports failure as well, yet hide_on_close must still veto the close.
  bool hide() override {
    calls.push_back("hide");
    return false;
  }
  std::vector<std::string> calls;
};

class FakeApplication final : public DesktopApplication {
 public:
  // The tests call the hooks themselves; there is no event loop to run.
  std::expected<int, std::string> run() override {
    return std::unexpected(std::string("no event loop"));
  }
  ShellWindow* get_window(std::string_view label) override {
    // nullptr when has_window is false, which is the case where show must do nothing.
    return has_window && label == "main" ? &window : nullptr;
  }
  std::optional<AppIcon> default_window_icon() const override { return icon; }
  std::expected<void, std::string> create_tray_icon(TrayIconDefinition requested) override {
    tray = std::move(requested);
    return tray_result;
  }
  void exit(int code) override { exit_code = code; }

  FakeWindow window;
  bool has_window = true;
  // Starts as the real icon so setup_tray finds one; a test resets it to reach the missing-icon
  // path.
  std::optional<AppIcon> icon = application_icon();
  std::expected<void, std::string> tray_result;
  std::optional<TrayIconDefinition> tray;
  std::optional<int> exit_code;
};

TEST(SetupTray, MenuHoldsOpenSetupThenQuitWithTheApplicationIcon) {
  FakeApplication app;
  ASSERT_TRUE(setup_tray(app));
  ASSERT_TRUE(app.tray);
  ASSERT_EQ(app.tray->menu.size(), 2U);
  EXPECT_EQ(app.tray->menu[0].id, "show");
  EXPECT_EQ(app.tray->menu[0].text, "Open setup");
  EXPECT_EQ(app.tray->menu[1].id, "quit");
  EXPECT_EQ(app.tray->menu[1].text, "Quit");
  EXPECT_TRUE(app.tray->menu[0].enabled && app.tray->menu[1].enabled);
  // Compares data pointers, so the tray's pixels are the same storage that application_icon points
  // to.
  EXPECT_EQ(app.tray->icon.rgba.data(), application_icon().rgba.data());

  // The installed handler is the one that serves the items.
  app.tray->on_menu_event(app, TrayMenuEvent{"quit"});
  EXPECT_EQ(app.exit_code, 0);
}

TEST(SetupTray, FailsWithoutAnIconOrATray) {
  FakeApplication no_icon;
  no_icon.icon.reset();
  EXPECT_EQ(setup_tray(no_icon), std::unexpected(std::string("the application icon is missing from this build")));
  // With no icon, no tray is requested at all.
  EXPECT_FALSE(no_icon.tray);

  FakeApplication no_tray;
  no_tray.tray_result = std::unexpected(std::string("no tray"));
  EXPECT_EQ(setup_tray(no_tray), std::unexpected(std::string("no tray")));
}

// show calls show and then focus, and goes on although focus reports failure. Changes of case,
// trailing spaces and the empty id do nothing.
TEST(TrayMenuEvents, OnlyTheTwoIdsDoAnything) {
  struct Row {
    const char* id;
    bool has_window;
    std::vector<std::string> window_calls;
    std::optional<int> exit_code;
  };
  const std::vector<Row> rows = {
      {"show", true, {"show", "focus"}, std::nullopt},
      {"show", false, {}, std::nullopt},
      {"quit", true, {}, 0},
      {"Quit", true, {}, std::nullopt},
      {"show ", true, {}, std::nullopt},
      {"", true, {}, std::nullopt},
  };
  for (const auto& row : rows) {
    FakeApplication app;
    app.has_window = row.has_window;
    handle_tray_menu_event(app, TrayMenuEvent{row.id});
    EXPECT_EQ(app.window.calls, row.window_calls) << row.id;
    EXPECT_EQ(app.exit_code, row.exit_code) << row.id;
  }
}

TEST(HideOnClose, CloseRequestIsVetoedAndTheWindowHidden) {
  FakeWindow window;
  WindowEvent close(WindowEvent::Kind::CloseRequested);
  hide_on_close(window, close);
  EXPECT_TRUE(close.close_prevented());
  EXPECT_EQ(window.calls, std::vector<std::string>{"hide"});

  // Any other kind of event is left alone and causes no further window call.
  WindowEvent other(WindowEvent::Kind::Other);
  hide_on_close(window, other);
  EXPECT_FALSE(other.close_prevented());
  EXPECT_EQ(window.calls.size(), 1U);
}

}  // namespace
}  // namespace quorvane
