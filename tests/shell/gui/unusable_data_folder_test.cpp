// The desktop application when the data folder cannot be used: the window and the tray still
// come up, and the page shows the store's failure. Each case runs in a child of its own that has
// given up root (root passes every permission check) and starts the toolkit afresh. Run through
// run-headless.sh.

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>

#include "printing/fake_spooler.h"
#include "printing/fakes.h"
#include "shell/app_context.h"
#include "shell/desktop_application.h"
#include "shell/linux/gtk_desktop_application.h"
#include "shell/page_commands.h"
#include "shell/task_runtime.h"
#include "shell/tray.h"
#include "store/store_location.h"
#include "support/ordinary_user.h"
#include "shell/gui/page_script.h"
#include "support/temp_dir.h"

namespace quorvane {
namespace {

namespace fs = std::filesystem;
using testing::pump_until;

constexpr uid_t kOrdinaryUser = 65534;

// Makes a folder that the ordinary user owns, or (writable false) one it can only read.
void make_folder(const fs::path& folder, bool writable) {
  fs::create_directories(folder);
  (void)::chown(folder.c_str(), kOrdinaryUser, kOrdinaryUser);
  ::chmod(folder.c_str(), writable ? 0700 : 0555);
}

// The X server lets in whoever can read its cookie; the one xvfb-run made is root's alone.
void hand_over_display_cookie(const fs::path& copy) {
  const char* cookie = std::getenv("XAUTHORITY");
  if (cookie == nullptr) return;
  fs::copy_file(cookie, copy, fs::copy_options::overwrite_existing);
  (void)::chown(copy.c_str(), kOrdinaryUser, kOrdinaryUser);
  setenv("XAUTHORITY", copy.c_str(), 1);
}

// In the child: the application as the desktop role builds it, over fake printers and the real
// store. Reports what came up and what the page's status line says.
std::string start_desktop_and_read_status() {
  testing::FakeQueries queries;
  queries.printers(R"({"Name":"Label","Default":true})");
  testing::FakeSpooler spooler;
  testing::FakeSerialPorts ports;
  const auto runtime = main_loop_task_runtime();
  const PageServices services{
      std::make_shared<const ServiceEnvironment>(ServiceEnvironment{
          StoreLocation::from_known_folders(), PrintPlatform{spooler, queries, ports}, [] { return std::expected<void, std::string>{}; }}),
      *runtime};
  auto context = generate_app_context();
  if (!context) return "no context: " + context.error();
  DesktopApplicationHooks hooks{
      .setup = setup_tray,
      .on_window_event = hide_on_close,
      .invoke_handler = [&services](CommandRequest request) {
        return handle_gui_command(std::move(request), services);
      },
  };
  auto built = build_desktop_application(std::move(hooks), *context);
  if (!built) return "not built: " + built.error();
  auto* app = dynamic_cast<GtkDesktopApplication*>(built->get());
  if (app == nullptr) return "not the GTK application";
  if (auto started = app->start(); !started) return "not started: " + started.error();

  const char* status = "const line = document.getElementById('status');"
                       "return line ? line.className + ': ' + line.textContent : '';";
  std::string shown;
  pump_until([&] {
    shown = testing::run_page_function(app->web_view(), status);
    return shown.starts_with("error: ") && shown != "error: ";
  });
  const bool visible = gtk_widget_get_visible(app->window_widget()) != FALSE;
  return std::string(visible ? "window shown" : "window hidden") + ", " +
         std::to_string(app->tray_menu_items().size()) + " tray items, status " + shown;
}

struct UnusableFolder {
  const char* name;
  // Prepares the folders below `root` and the environment that the child inherits.
  std::function<void(const fs::path& root)> prepare;
  // What the page reports, given `root`.
  std::function<std::string(const fs::path& root)> failure;
};

class UnusableDataFolder : public ::testing::TestWithParam<UnusableFolder> {};

TEST_P(UnusableDataFolder, WindowAndTrayComeUpAndThePageShowsTheStoreFailure) {
  const UnusableFolder& folder = GetParam();
  testing::TempDir dir;
  const fs::path root = dir.path();
  ::chmod(root.c_str(), 0755);
  for (const char* own : {"home", "runtime", "config", "cache", "tmp"}) make_folder(root / own, true);
  const testing::EnvScope home("HOME", (root / "home").c_str());
  const testing::EnvScope runtime_dir("XDG_RUNTIME_DIR", (root / "runtime").c_str());
  const testing::EnvScope config_home("XDG_CONFIG_HOME", (root / "config").c_str());
  const testing::EnvScope cache_home("XDG_CACHE_HOME", (root / "cache").c_str());
  const testing::EnvScope temporary("TMPDIR", (root / "tmp").c_str());
  const testing::EnvScope data_home("XDG_DATA_HOME", nullptr);
  const testing::EnvScope cookie("XAUTHORITY", std::getenv("XAUTHORITY"));
  hand_over_display_cookie(root / "display-cookie");
  folder.prepare(root);

  const std::string seen = testing::as_ordinary_user(start_desktop_and_read_status);
  EXPECT_EQ(seen, "window shown, 2 tray items, status error: " + folder.failure(root));
}

INSTANTIATE_TEST_SUITE_P(
    Cases, UnusableDataFolder,
    ::testing::Values(
        UnusableFolder{
            "BelowAReadOnlyFolder",
            [](const fs::path& root) {
              make_folder(root / "locked", false);
              setenv("XDG_DATA_HOME", (root / "locked" / "data").c_str(), 1);
            },
            [](const fs::path&) { return std::string("file system error: Permission denied (os error 13)"); }},
        UnusableFolder{
            "ReadOnlyItself",
            [](const fs::path& root) {
              for (const char* part : {"data", "data/Quorvane", "data/Quorvane/Quorvane"}) make_folder(root / part, true);
              make_folder(root / "data/Quorvane/Quorvane/data", false);
              setenv("XDG_DATA_HOME", (root / "data").c_str(), 1);
            },
            [](const fs::path& root) {
              return "database error: unable to open database file: " +
                     (root / "data/Quorvane/Quorvane/data/quorvane.sqlite3").string();
            }},
        UnusableFolder{
            "NoHomeAtAll",
            [](const fs::path&) { unsetenv("HOME"); },
            [](const fs::path&) { return std::string("application data directory is unavailable"); }},
        // The tray then shows a picture of the theme, and still has its menu.
        UnusableFolder{
            "NoHomeAndNoPlaceForTheTrayPicture",
            [](const fs::path& root) {
              unsetenv("HOME");
              ::chmod((root / "runtime").c_str(), 0500);
            },
            [](const fs::path&) { return std::string("application data directory is unavailable"); }}),
    [](const ::testing::TestParamInfo<UnusableFolder>& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace quorvane
