/*
 * Tests which shared modules the program loads, and what it reports when a module cannot be found.
 * A fixture copies the executable alone into a temporary folder, clears the display variables and
 * runs it in each role. Registration and the host's status and pause requests work with no module.
 * Printer requests answer with the loader's reason. The desktop role exits with its cannot-start
 * code after refreshing the registration. Two tests keep a host running and read its /proc maps:
 * the print server is mapped only after a setup request and not for a P21 print, and the desktop
 * libraries are not mapped in either test.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "app/exit_codes.h"
#include "host_session.h"
#include "support/piped_process.h"

namespace quorvane::testing {
namespace {

namespace fs = std::filesystem;

const std::string kStatusRequest = R"({"type":"get_status","version":1})";
const fs::path kProgramDir = kExecutable.parent_path();

// The executable copied alone into a folder of its own: no module can be found beside it.
class WithoutModules : public ::testing::Test {
 protected:
  // By the time this body runs, folder_, program_ and session already exist, so the copy has its
  // target path. The emptied DISPLAY and WAYLAND_DISPLAY leave the desktop role without a display.
  WithoutModules() {
    fs::copy_file(kExecutable, program_);
    session.environment()["DISPLAY"] = "";
    session.environment()["WAYLAND_DISPLAY"] = "";
  }
  ProgramRun run(const std::vector<std::string>& arguments, const std::string& input = {}) {
    return run_program_with_input(program_, arguments, input, session.environment());
  }
  // The manifest lies three folders above the session's data folder, under Quorvane, which is the
  // same place the open-settings tests watch.
  fs::path manifest() const {
    return session.data_dir().parent_path().parent_path().parent_path() / "Quorvane" /
           "com.quorvane.host.json";
  }

  TempDir folder_;
  // Declared after folder_, because members are initialized in declaration order and this path
  // reads folder_.path().
  fs::path program_ = folder_.path() / "quorvane";
  HostSession session;
};

TEST_F(WithoutModules, HostAndRegistrationRolesWork) {
  ProgramRun registered = run({"--register-host"});
  EXPECT_EQ(registered.exit_code, 0);
  EXPECT_EQ(registered.standard_error, "");
  EXPECT_TRUE(fs::exists(manifest()));

  // The three frames go in one input stream, so the middle pause reply and the final paused status
  // show that the pause carried over to the next request in the same process.
  ProgramRun host = run({"--native-host"}, native_frame(kStatusRequest) +
                                               native_frame(R"({"type":"set_paused","version":1,"paused":true})") +
                                               native_frame(kStatusRequest));
  EXPECT_EQ(host.exit_code, 0);
  EXPECT_EQ(host.standard_error, "");
  EXPECT_EQ(split_frames(host.standard_output),
            (std::vector<std::string>{R"({"ok":true,"status":"ready","configured":false})",
                                      R"({"ok":true,"status":"paused"})",
                                      R"({"ok":true,"status":"paused","configured":false})"}));

  // Run after the registration above, this deletes the manifest that it wrote.
  ProgramRun unregistered = run({"--unregister-host"});
  EXPECT_EQ(unregistered.exit_code, 0);
  EXPECT_FALSE(fs::exists(manifest()));
}

TEST_F(WithoutModules, PrinterListAndPrintingAnswerWithTheReason) {
  // Only the start of each message is compared, because the text after the last "or " is not fixed
  // by this test.
  const std::string missing = "cannot find the module quorvane-print-server.so in " +
                              folder_.path().string() + " or ";
  ProgramRun host = run(
      {"--native-host"},
      native_frame(
          R"({"type":"save_setup","version":1,"settings":{"printerName":"Label","paperWidthIn":2,"paperHeightIn":1,"dpi":203,"offsetXMm":0,"offsetYMm":0,"scalePercent":100,"logoData":null,"paused":false,"prefixes":["F"]}})") +
          native_frame(
              R"({"type":"print_manual_label","version":1,"code":"F1","requestId":"6f1c2a7e-9a43-4b0e-8d2a-2f6f1f0c9b11"})") +
          native_frame(kStatusRequest));
  EXPECT_EQ(host.exit_code, 0);
  EXPECT_EQ(host.standard_error, "");
  const auto replies = split_frames(host.standard_output);
  ASSERT_EQ(replies.size(), 3U);
  // The setup fails because printers cannot be listed, yet the third reply shows printerName Label
  // stored and configured true, so the settings were saved anyway.
  EXPECT_TRUE(replies[0].starts_with(
      R"({"ok":false,"status":"failed","code":"SETUP_FAILED","message":"unable to enumerate printers: )" + missing))
      << replies[0];
  // The spooler fails once the job is marked as being submitted, so its outcome is uncertain.
  EXPECT_TRUE(replies[1].starts_with(
      R"({"ok":false,"status":"failed","code":"PRINT_UNCONFIRMED","message":"print submission failed: OpenPrinterW failed: )" + missing))
      << replies[1];
  // The end of the message is checked on its own, because the middle holds the varying loader
  // text.
  EXPECT_TRUE(replies[1].ends_with(
      R"( (0x8007007E). Check paper output before manually reprinting; automatic retry is disabled."})"))
      << replies[1];
  EXPECT_EQ(replies[2], R"({"ok":true,"status":"ready","configured":true,"printerName":"Label"})");
}

TEST_F(WithoutModules, DesktopRoleStopsWithTheReasonAndItsCannotStartCode) {
  const fs::path module = folder_.path() / "quorvane-desktop.so";
  const std::string prefix = "Quorvane failed to start: ";
  // The rows run in order, and each one changes the module file the previous row left: at first no
  // file, then a text file, then a real shared library from the build folder that lacks
  // quorvane_desktop_main.
  const struct {
    const char* description;
    std::function<void()> prepare;
    std::string error_start;
  } rows[] = {
      {"module missing", [] {},
       prefix + "cannot find the module quorvane-desktop.so in " + folder_.path().string() + " or "},
      {"not a library", [&] { std::ofstream(module) << "not a shared object"; },
       prefix + "cannot load the module quorvane-desktop.so: " + module.string() + ": "},
      {"a library without the entry",
       [&] {
         // The text file is removed first, since std::filesystem::copy_file with default options
         // fails when the target already exists.
         fs::remove(module);
         fs::copy_file(kProgramDir / "quorvane-print-server.so", module);
       },
       prefix + "the module " + module.string() + " is broken: " + module.string() +
           ": undefined symbol: quorvane_desktop_main"},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.description);
    // Deleting the manifest before each row makes that row prove its own refresh, which must
    // happen before the module load fails.
    fs::remove(manifest());
    row.prepare();
    const ProgramRun desktop = run({});
    EXPECT_EQ(desktop.exit_code, kCannotStartExitCode);
    // rfind from position 0 returns 0 only when standard error begins with the row's text.
    EXPECT_EQ(desktop.standard_error.rfind(row.error_start, 0), 0U) << desktop.standard_error;
    // Exactly one newline, at the end: the whole reason is a single line.
    EXPECT_EQ(std::count(desktop.standard_error.begin(), desktop.standard_error.end(), '\n'), 1);
    EXPECT_TRUE(desktop.standard_error.ends_with("\n"));
    EXPECT_TRUE(fs::exists(manifest())) << "the registration is refreshed before the module loads";
  }
}

// The files mapped into a running process.
std::string mapped_files(const PipedProcess& process) {
  // The Linux /proc maps file lists each mapping with its file path, so a library name found in
  // the text means that library is mapped.
  std::ifstream maps("/proc/" + std::to_string(process.pid()) + "/maps");
  std::ostringstream text;
  text << maps.rdbuf();
  return text.str();
}

// A status request needs no module. A get_setup lists printers, which maps the CUPS library and
// the print server module. The desktop libraries stay unmapped throughout.
TEST(ModuleLoading, HostLoadsThePrintServerOnlyForTheRequestsThatNeedItAndNeverTheDesktop) {
  HostSession session;
  // Kept running between requests, so that its mappings can be read.
  PipedProcess host(kExecutable, {"--native-host"}, session.environment());
  const auto ask = [&host](const std::string& body) {
    host.send(native_frame(body));
    return host.receive();
  };
  // Names are matched as substrings with find, so file names carrying a version suffix match too.
  const char* desktop_libraries[] = {"libgtk-3", "libwebkit2gtk", "libayatana-appindicator3",
                                     "quorvane-desktop.so"};
  const char* print_server_libraries[] = {"libcups", "quorvane-print-server.so"};

  EXPECT_EQ(ask(kStatusRequest), R"({"ok":true,"status":"ready","configured":false})");
  std::string maps = mapped_files(host);
  for (const char* library : desktop_libraries) EXPECT_EQ(maps.find(library), std::string::npos) << library;
  for (const char* library : print_server_libraries) EXPECT_EQ(maps.find(library), std::string::npos) << library;

  // The setup view lists the printers.
  EXPECT_TRUE(ask(R"({"type":"get_setup","version":1})").starts_with(R"({"ok":true)"));
  maps = mapped_files(host);
  for (const char* library : print_server_libraries) EXPECT_NE(maps.find(library), std::string::npos) << library;
  for (const char* library : desktop_libraries) EXPECT_EQ(maps.find(library), std::string::npos) << library;
}

TEST(ModuleLoading, APrintOnTheP21NeverLoadsThePrintServer) {
  HostSession session;
  // Stored by a process of its own: answering a setup lists the printers, which loads it there.
  const auto saved = session.replies(
      {R"({"type":"save_setup","version":1,"settings":{"printerName":"p21:/dev/null/none","paperWidthIn":1.5748031,"paperHeightIn":0.55118114,"dpi":203,"offsetXMm":0,"offsetYMm":0,"scalePercent":100,"logoData":null,"paused":false,"prefixes":["F"]}})"});
  ASSERT_EQ(saved.size(), 1U);
  ASSERT_TRUE(saved[0].starts_with(R"({"ok":true)")) << saved[0];

  // A fresh host reads the stored P21 settings, so anything mapped in it comes from the print
  // request alone.
  PipedProcess host(kExecutable, {"--native-host"}, session.environment());
  host.send(native_frame(
      R"({"type":"print_manual_label","version":1,"code":"F1","requestId":"6f1c2a7e-9a43-4b0e-8d2a-2f6f1f0c9b11"})"));
  const std::string reply = host.receive();
  // The P21 path ran: no such port.
  EXPECT_NE(reply.find("P21"), std::string::npos) << reply;
  const std::string maps = mapped_files(host);
  // A P21 printer name takes a path that needs neither the CUPS library nor the print server
  // module.
  for (const char* library : {"libcups", "quorvane-print-server.so"}) {
    EXPECT_EQ(maps.find(library), std::string::npos) << library;
  }
}

}  // namespace
}  // namespace quorvane::testing
