// The desktop application as it runs: a real GTK window with the WebKit page under a headless X
// server, the real bridge, tray menu and close handling. Run through run-headless.sh.

#include <gtest/gtest.h>

#include <signal.h>
#include <unistd.h>

#include <cstdio>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "printing/fake_spooler.h"
#include "printing/fakes.h"
#include "shell/app_context.h"
#include "shell/desktop_application.h"
#include "shell/linux/gtk_desktop_application.h"
#include "shell/page_commands.h"
#include "shell/task_runtime.h"
#include "shell/tray.h"
#include "shell/gui/page_script.h"
#include "support/temp_dir.h"

namespace quorvane {
namespace {

namespace fs = std::filesystem;
using testing::pump_until;

// Runs a shell command and returns everything it wrote to standard output. If popen fails, the
// result is an empty string.
std::string command_output(const std::string& command) {
  std::string output;
  if (FILE* pipe = ::popen(command.c_str(), "r")) {
    char buffer[256];
    while (std::fgets(buffer, sizeof buffer, pipe) != nullptr) output += buffer;
    ::pclose(pipe);
  }
  return output;
}

// The page's processes: WebKit starts them as children of the process that shows the view.
std::vector<pid_t> web_processes_of(pid_t parent) {
  std::vector<pid_t> found;
  // Numeric /proc entries are process ids. Each one's status file gives its Name and PPid.
  for (const auto& entry : fs::directory_iterator("/proc")) {
    const std::string name = entry.path().filename().string();
    // Skips non-process entries such as self.
    if (name.find_first_not_of("0123456789") != std::string::npos) continue;
    std::ifstream status(entry.path() / "status");
    std::string line;
    std::string command;
    pid_t ppid = -1;
    while (std::getline(status, line)) {
      if (line.starts_with("Name:\t")) command = line.substr(6);
      if (line.starts_with("PPid:\t")) ppid = std::stoi(line.substr(6));
    }
    // The kernel keeps 15 characters of the name.
    if (ppid == parent && command == "WebKitWebProces") found.push_back(std::stoi(name));
  }
  return found;
}

// Keeps a picture of the window, named `picture`, once the page has painted: a blank window has
// a colour or two.
::testing::AssertionResult window_painted(const std::string& picture) {
  // import captures the titled window, then convert prints its count of distinct colours.
  // pump_until keeps retrying until that count passes 100.
  const std::string shot = std::string(QUORVANE_SCREENSHOT_DIR) + "/" + picture;
  const std::string command = "import -window 'Quorvane Setup' '" + shot + "' && convert '" + shot + "' -format %k info:";
  int colours = 0;
  if (pump_until([&] {
        // A failed command prints nothing, and atoi of that is 0, which reads as not yet painted.
        colours = std::atoi(command_output(command).c_str());
        return colours > 100;
      })) {
    return ::testing::AssertionSuccess();
  }
  return ::testing::AssertionFailure() << "colours in the window: " << colours;
}

// One application is built and started for the whole suite, so every test sees the window, page
// and fakes as the earlier tests left them.
class DesktopWindow : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    // Held through static raw pointers so they outlive each test. TearDownTestSuite deletes them
    // in the reverse of this order.
    home_ = new testing::TempHome();
    queries_ = new testing::FakeQueries();
    // A single default printer named Label, which the page shows as "Label (default)".
    queries_->printers(R"({"Name":"Label","Default":true})");
    spooler_ = new testing::FakeSpooler();
    ports_ = new testing::FakeSerialPorts();
    // Taken out of its owning pointer; TearDownTestSuite deletes it.
    runtime_ = main_loop_task_runtime().release();
    services_ = new PageServices{
        std::make_shared<const ServiceEnvironment>(ServiceEnvironment{
            home_->store_location(), PrintPlatform{*spooler_, *queries_, *ports_}, [] { return std::expected<void, std::string>{}; }}),
        *runtime_};
    auto context = generate_app_context();
    // An ASSERT only leaves SetUpTestSuite, so app_ stays null, and SetUp then fails each test
    // with a message instead of crashing.
    ASSERT_TRUE(context) << context.error();
    DesktopApplicationHooks hooks{
        .setup = setup_tray,
        .on_window_event = hide_on_close,
        .invoke_handler = [](CommandRequest request) {
          // Page commands reach handle_gui_command with the shared services; the bridge test below
          // exercises this path.
          return handle_gui_command(std::move(request), *services_);
        },
    };
    auto built = build_desktop_application(std::move(hooks), *context);
    ASSERT_TRUE(built) << built.error();
    // dynamic_cast gives null unless the built application is the GTK one, which the next line
    // checks.
    app_ = dynamic_cast<GtkDesktopApplication*>(built->release());
    ASSERT_NE(app_, nullptr);
    auto started = app_->start();
    ASSERT_TRUE(started) << started.error();
  }

  static void TearDownTestSuite() {
    // The application goes first, before the services, runtime and fakes it uses.
    delete app_;
    delete services_;
    delete runtime_;
    delete ports_;
    delete spooler_;
    delete queries_;
    delete home_;
  }

  void SetUp() override { ASSERT_NE(app_, nullptr) << "the application did not start"; }

  // Runs the body of an async function in the page and returns its result as the page's own
  // JSON.stringify writes it (members in the order the page sees them).
  static std::string page(const std::string& body) {
    // The body's value passes through JSON.stringify, so a string comes back quoted and an empty
    // one comes back as "".
    return testing::run_page_function(
        app_->web_view(), "return JSON.stringify(await (async () => {" + body + "})());");
  }

  static bool visible() { return gtk_widget_get_visible(app_->window_widget()) != FALSE; }

  static inline testing::TempHome* home_ = nullptr;
  static inline testing::FakeQueries* queries_ = nullptr;
  static inline testing::FakeSpooler* spooler_ = nullptr;
  static inline testing::FakeSerialPorts* ports_ = nullptr;
  static inline TaskRuntime* runtime_ = nullptr;
  static inline PageServices* services_ = nullptr;
  static inline GtkDesktopApplication* app_ = nullptr;
};

TEST_F(DesktopWindow, AppearsWithThePageLoadedThroughTheBridge) {
  GtkWindow* window = GTK_WINDOW(app_->window_widget());
  EXPECT_TRUE(visible());
  EXPECT_STREQ(gtk_window_get_title(window), "Quorvane Setup");
  int width = 0;
  int height = 0;
  gtk_window_get_default_size(window, &width, &height);
  EXPECT_EQ(width, 760);
  EXPECT_EQ(height, 720);
  GdkPixbuf* icon = gtk_window_get_icon(window);
  ASSERT_NE(icon, nullptr);
  EXPECT_EQ(gdk_pixbuf_get_width(icon), 32);
  EXPECT_TRUE(gdk_pixbuf_get_has_alpha(icon));

  // The printer list comes from get_app_state, so it shows once the page has used the bridge.
  std::string printer;
  // Retries until the first printer option exists; until then the page returns "" stringified.
  EXPECT_TRUE(pump_until([&] {
    printer = page("const o = document.querySelector('#printer option'); return o ? o.textContent : '';");
    return printer != "\"\"";
  }));
  EXPECT_EQ(printer, "\"Label (default)\"");
  EXPECT_EQ(page("return document.title;"), "\"Quorvane Setup\"");
  EXPECT_EQ(page("return getComputedStyle(document.body).backgroundColor;"), "\"rgb(243, 242, 234)\"");

  EXPECT_TRUE(window_painted("desktop-window.png"));
}

// WebKitGTK paints a selection with the toolkit's theme unless the page takes it over; then the
// page must draw the arrow itself.
TEST_F(DesktopWindow, SelectionsAreWhiteWithTheirThinBorderAndArrowInTheRealWindow) {
  ASSERT_TRUE(visible());
  const std::string shot = std::string(QUORVANE_SCREENSHOT_DIR) + "/desktop-selections.png";
  // Reads one pixel of the last capture as r,g,b, each scaled to 0–255 and rounded by convert's fx
  // expressions.
  const auto pixel = [&](int x, int y) {
    const std::string at = "p{" + std::to_string(x) + "," + std::to_string(y) + "}";
    return command_output("convert '" + shot + "' -format '%[fx:round(255*" + at + ".r)],%[fx:round(255*" +
                          at + ".g)],%[fx:round(255*" + at + ".b)]' info:");
  };
  struct Field {
    const char* id;
    int left = 0, right = 0, middle = 0;  // window pixels; the page is not zoomed
  };
  Field fields[] = {{"printer"}, {"paper"}, {"dpi"}};
  // Asks the page for each select's left and right edges and its vertical middle, rounded to whole
  // pixels.
  for (Field& field : fields) {
    const std::string place = page(std::string("const r = document.getElementById('") + field.id +
                                   "').getBoundingClientRect(); return [Math.round(r.left), Math.round(r.right), Math.round(r.top + r.height / 2)];");
    // sscanf returns 3 only when the page answered with a three-number array.
    ASSERT_EQ(std::sscanf(place.c_str(), "[%d,%d,%d]", &field.left, &field.right, &field.middle), 3) << place;
  }
  // The page is painted in another process, a moment after it changed.
  std::string seen;
  const bool painted = pump_until([&] {
    // A failed capture counts as not yet painted and is tried again.
    if (std::system(("import -window 'Quorvane Setup' '" + shot + "'").c_str()) != 0) return false;
    seen.clear();
    for (const Field& field : fields) {
      // The arrow, 10 by 6 pixels pointing down, ends 10 pixels inside the right border.
      seen += std::string(field.id) + ": border " + pixel(field.left, field.middle) + ", background " +
              pixel(field.left + 4, field.middle) + ", arrow " + pixel(field.right - 16, field.middle - 1) + "; ";
    }
    // right − 16 falls inside the 10-pixel-wide arrow that ends at right − 10, and middle − 1
    // falls inside its 6-pixel height. left samples the border, and left + 4 samples the
    // background.
    const std::string arrow = "70,81,73";
    // All three fields are compared as one text, so a failure prints every sampled colour at once.
    return seen == "printer: border 200,204,196, background 255,255,255, arrow " + arrow +
                       "; paper: border 200,204,196, background 255,255,255, arrow " + arrow +
                       "; dpi: border 200,204,196, background 255,255,255, arrow " + arrow + "; ";
  });
  EXPECT_TRUE(painted) << seen;
}

TEST_F(DesktopWindow, PageIsHeldToItsPolicyAndItsOwnFiles) {
  // The script-src policy has no 'unsafe-eval', so eval throws.
  EXPECT_EQ(page("try { eval('1'); return 'ran'; } catch (e) { return 'refused'; }"), "\"refused\"");
  // Page files are served with the policy sent as a header, and an unknown path gets 404.
  EXPECT_EQ(page("const r = await fetch('/app.js'); return [r.status, r.headers.get('content-security-policy')];"),
            "[200,\"default-src 'self'; img-src 'self' data:; style-src 'self' 'unsafe-inline'; script-src 'self'\"]");
  EXPECT_EQ(page("const r = await fetch('/missing.js'); return r.status;"), "404");
  // The bridge object is frozen, so page code cannot reassign invoke.
  EXPECT_EQ(page("return [typeof window.quorvane.invoke, Object.isFrozen(window.quorvane)];"),
            "[\"function\",true]");
}

TEST_F(DesktopWindow, BridgeResolvesWithValuesAndRejectsWithTexts) {
  // settle turns both outcomes into values, so the stringified result shows whether the promise
  // resolved or rejected and what type the rejection had.
  const std::string settle = R"(return await window.quorvane.invoke(...args).then(
      (value) => ({ resolved: value }), (error) => ({ rejected: error, type: typeof error }));)";
  EXPECT_EQ(page("const args = ['print_foo', {}]; " + settle),
            R"({"rejected":"command `print_foo` not found","type":"string"})");
  EXPECT_EQ(page("const args = ['save_settings', {settings: 'x'}]; " + settle),
            R"({"rejected":"invalid args `settings` for command `save_settings`: invalid type: string \"x\", expected struct AppSettings","type":"string"})");
  // print_test_label rejects with plain text, while print_manual_label below resolves with the
  // whole failure reply for the same problem.
  EXPECT_EQ(page("const args = ['print_test_label']; " + settle),
            R"({"rejected":"Select a printer first","type":"string"})");
  // The asynchronous command answers through the main loop with the whole reply.
  EXPECT_EQ(page("const args = ['print_manual_label', {code: 'F24', requestId: crypto.randomUUID()}]; " + settle),
            R"({"resolved":{"ok":false,"status":"failed","code":"SETUP_REQUIRED","message":"Select a printer first"}})");
  // Only the first 40 characters are compared: settings leads the reply, and printerName leads
  // settings.
  EXPECT_EQ(page("const args = ['get_app_state']; " + settle + "").substr(0, 40),
            R"({"resolved":{"settings":{"printerName":n)");
}

TEST_F(DesktopWindow, CloseHidesAndOpenSetupShowsThePageAsItWas) {
  const auto& items = app_->tray_menu_items();
  // The tray menu has exactly two items: Open setup, then Quit.
  ASSERT_EQ(items.size(), 2U);
  EXPECT_STREQ(gtk_menu_item_get_label(GTK_MENU_ITEM(items[0])), "Open setup");
  EXPECT_STREQ(gtk_menu_item_get_label(GTK_MENU_ITEM(items[1])), "Quit");

  // State planted in the page, so the test can show that the same page comes back after closing.
  page("window.__keptState = 'before close'; document.querySelector('#manualCode').value = 'F7';");
  // hide_on_close turns the close into a hide: the window widget survives and no exit code is set.
  gtk_window_close(GTK_WINDOW(app_->window_widget()));
  EXPECT_TRUE(pump_until([] { return !visible(); }));
  EXPECT_NE(app_->window_widget(), nullptr) << "the window was destroyed";
  EXPECT_FALSE(app_->exit_code());

  // Activating Open setup shows the hidden window again, with its page and the planted values
  // intact.
  gtk_menu_item_activate(GTK_MENU_ITEM(items[0]));
  EXPECT_TRUE(pump_until([] { return visible(); }));
  EXPECT_EQ(page("return [window.__keptState, document.querySelector('#manualCode').value];"),
            R"(["before close","F7"])");
  // Again on a window that is shown: it stays shown.
  gtk_menu_item_activate(GTK_MENU_ITEM(items[0]));
  EXPECT_TRUE(visible());
}

TEST_F(DesktopWindow, PageIsLoadedAgainWhenItsProcessDies) {
  // An earlier test may have left the window hidden; the suite shares one application.
  gtk_widget_show(app_->window_widget());
  const std::string printer =
      "const o = document.querySelector('#printer option'); return [window.__beforeCrash === true, o ? o.textContent : ''];";
  // The mark is false on a freshly started page, which is how a reloaded page is told apart from
  // the old one.
  ASSERT_TRUE(pump_until([&] { return page(printer) == R"x([false,"Label (default)"])x"; }));
  page("window.__beforeCrash = true;");
  ASSERT_EQ(page(printer), R"x([true,"Label (default)"])x");

  // Kills every WebKit page process that is a child of this test process. The application must
  // then load a fresh page, where the mark is unset and the printer list is filled again.
  const std::vector<pid_t> killed = web_processes_of(::getpid());
  ASSERT_FALSE(killed.empty()) << "no web process";
  for (const pid_t pid : killed) ASSERT_EQ(::kill(pid, SIGKILL), 0);

  // A fresh page, filled by its own start.
  std::string seen;
  EXPECT_TRUE(pump_until([&] {
    seen = page(printer);
    return seen == R"x([false,"Label (default)"])x";
  })) << seen;
  EXPECT_TRUE(window_painted("desktop-after-crash.png"));
}

// Timeout callback: activates the given menu item once; G_SOURCE_REMOVE keeps it from repeating.
gboolean choose_quit(gpointer data) {
  gtk_menu_item_activate(GTK_MENU_ITEM(data));
  return G_SOURCE_REMOVE;
}

TEST_F(DesktopWindow, QuitEndsTheEventLoopWithCodeZeroAlsoWhenHidden) {
  gtk_widget_hide(app_->window_widget());
  // Quit is chosen 100 ms into the event loop while the window is hidden, and run must then return
  // 0.
  g_timeout_add(100, choose_quit, app_->tray_menu_items()[1]);
  const auto code = app_->run();
  ASSERT_TRUE(code) << code.error();
  EXPECT_EQ(*code, 0);
}

}  // namespace
}  // namespace quorvane
