/*
 * Tests how the program picks its role from the command line, where the program path counts as one
 * of the arguments, and what each role does when run. select_role is checked against a table of
 * exact switches, extension-origin arguments and near misses. A fixture then runs the real
 * executable without a display, so the desktop role fails to start after refreshing the
 * registration. It checks each role's exit code, output and manifest, registration failures when
 * local app data is unavailable, exit codes with standard error closed, and how unregistering
 * treats a manifest that names another program or cannot be parsed.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "app/desktop_start.h"
#include "app/exit_codes.h"
#include "app/run_program.h"
#include "host_session.h"

namespace quorvane::testing {
namespace {

namespace fs = std::filesystem;

const std::string kStatusRequest = R"({"type":"get_status","version":1})";
const std::string kStatusReply = R"({"ok":true,"status":"ready","configured":false})";

// The executable with a home of its own and no display, so that the desktop role shows itself
// by its refresh of the registration and its failure to start.
class ProgramEntry : public ::testing::Test {
 protected:
  ProgramEntry() {
    session.environment()["DISPLAY"] = "";
    session.environment()["WAYLAND_DISPLAY"] = "";
  }
  fs::path manifest() const { return session.registration_manifest(); }
  // Overlays the variables from without_local_app_data onto the session environment; the Windows
  // version of that function empties LOCALAPPDATA.
  void remove_local_app_data() {
    for (const auto& [name, value] : without_local_app_data()) session.environment()[name] = value;
  }
  // program_name is the path the program is told it was started from, which the role choice also
  // examines.
  ProgramRun run(const std::vector<std::string>& arguments, const std::string& program_name = {},
                 const std::string& input = {}) {
    return run_program_with_input(kExecutable, arguments, input, session.environment(), program_name);
  }

  HostSession session;
};

// An extension origin as a browser passes it; the rows below show that only its exact lowercase
// prefix decides the role.
const std::string kOrigin = "chrome-extension://pmobnlaehkfcigdjpmobnlaehkfcigdj/";

TEST(RoleSelection, EveryArgumentTheProgramPathIncludedChoosesTheRole) {
  const std::string program = "/opt/quorvane/quorvane";
  struct Row {
    const char* description;
    std::vector<std::string> arguments;  // the program's path first
    ProgramRole role;
  };
  // The table fixes these rules: unregister wins over register, and register wins over the host
  // switch, whatever their order. Matching is exact and case-sensitive on whole arguments, so a
  // value, a leading space or another case falls to the desktop role. The first entry, the program
  // path, is matched like any other.
  const Row rows[] = {
      {"register", {program, "--register-host"}, ProgramRole::Register},
      {"both switches: only the removal", {program, "--register-host", "--unregister-host"},
       ProgramRole::Unregister},
      {"registration wins over the host switch", {program, "--native-host", "--register-host"},
       ProgramRole::Register},
      {"host switch in any position", {program, "--gui", "x", "--native-host"}, ProgramRole::NativeHost},
      {"browser launch", {program, kOrigin, "--parent-window=0"}, ProgramRole::NativeHost},
      {"bare extension prefix", {program, "chrome-extension://"}, ProgramRole::NativeHost},
      {"program path equal to the register switch", {"--register-host"}, ProgramRole::Register},
      {"program path equal to the unregister switch", {"--unregister-host"}, ProgramRole::Unregister},
      {"program path equal to the host switch", {"--native-host"}, ProgramRole::NativeHost},
      {"program path beginning with the prefix", {kOrigin}, ProgramRole::NativeHost},
      {"one slash missing", {program, "chrome-extension:/pmobnlaehkfcigdjpmobnlaehkfcigdj/"},
       ProgramRole::Desktop},
      {"prefix in capitals", {program, "CHROME-EXTENSION://" + kOrigin.substr(19)}, ProgramRole::Desktop},
      {"switch in other case", {program, "--Native-Host"}, ProgramRole::Desktop},
      {"switch with a value", {program, "--register-host=1"}, ProgramRole::Desktop},
      {"switch with a space", {program, " --native-host"}, ProgramRole::Desktop},
      {"the setup window's switch", {program, "--gui"}, ProgramRole::Desktop},
      {"no arguments", {program}, ProgramRole::Desktop},
  };
  for (const auto& row : rows) {
    EXPECT_EQ(select_role(row.arguments), row.role) << row.description;
  }
}

// Each role once from the real command line, with what it prints and leaves behind.
TEST_F(ProgramEntry, EachRoleStartsWithItsExitCodeAndOutput) {
  struct Row {
    const char* description;
    std::string program_name;
    std::vector<std::string> arguments;
    ProgramRole role;
  };
  // The register row passes its switch as the program name with no arguments; the other rows pass
  // plain arguments.
  const Row rows[] = {
      // The switch as the program's path: the path takes part in the choice.
      {"register", "--register-host", {}, ProgramRole::Register},
      {"unregister", {}, {"--unregister-host"}, ProgramRole::Unregister},
      {"browser launch", {}, {kOrigin, "--parent-window=0"}, ProgramRole::NativeHost},
      {"no arguments", {}, {}, ProgramRole::Desktop},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.description);
    fs::remove(manifest());
    // Unregistering needs a manifest to remove, so one is registered right after the removal
    // above.
    if (row.role == ProgramRole::Unregister) {
      ASSERT_EQ(run({"--register-host"}).exit_code, 0);
      ASSERT_TRUE(fs::exists(manifest()));
    }
    // Every role gets the same status frame on standard input, but only the host role answers it.
    const ProgramRun result = run(row.arguments, row.program_name, native_frame(kStatusRequest));
    switch (row.role) {
      case ProgramRole::Register:
        EXPECT_EQ(result.exit_code, 0);
        EXPECT_EQ(result.standard_error, "");
        EXPECT_EQ(result.standard_output, "");
        EXPECT_TRUE(fs::exists(manifest()));
        break;
      case ProgramRole::Unregister:
        EXPECT_EQ(result.exit_code, 0);
        EXPECT_EQ(result.standard_error, "");
        EXPECT_FALSE(fs::exists(manifest()));
        break;
      case ProgramRole::NativeHost:
        EXPECT_EQ(result.exit_code, 0);
        EXPECT_EQ(result.standard_error, "");
        EXPECT_EQ(split_frames(result.standard_output), std::vector<std::string>{kStatusReply});
        EXPECT_FALSE(fs::exists(manifest())) << "the host role does not refresh the registration";
        break;
      case ProgramRole::Desktop:
        EXPECT_EQ(result.exit_code, kCannotStartExitCode);
        EXPECT_EQ(result.standard_error, kDesktopCannotStart);
        EXPECT_EQ(result.standard_output, "");
        EXPECT_TRUE(fs::exists(manifest())) << "the desktop role refreshes the registration first";
        break;
    }
  }
}

// Both registration switches fail with exit code 1 and the bare reason line. The desktop role
// prefixes that reason with "Browser registration: " and still reaches its own cannot-start
// message.
TEST_F(ProgramEntry, FailedRegistrationExitsWithOneAndItsLine) {
  remove_local_app_data();
  for (const char* role : {"--register-host", "--unregister-host"}) {
    const ProgramRun result = run({role});
    EXPECT_EQ(result.exit_code, 1) << role;
    EXPECT_EQ(result.standard_error, "Local app data unavailable\n") << role;
  }
  // At desktop start the failure is reported and start-up goes on.
  const ProgramRun desktop = run({});
  EXPECT_EQ(desktop.exit_code, kCannotStartExitCode);
  EXPECT_EQ(desktop.standard_error, "Browser registration: Local app data unavailable\n" + kDesktopCannotStart);
}

TEST_F(ProgramEntry, UnreadStandardErrorKeepsTheExitCodes) {
  remove_local_app_data();
  const struct {
    std::vector<std::string> arguments;
    int exit_code;
  } cases[] = {{{"--register-host"}, 1}, {{"--unregister-host"}, 1}, {{}, kCannotStartExitCode}};
  for (const auto& row : cases) {
    const ProgramRun result = run_program_with_closed_error(kExecutable, row.arguments, session.environment());
    EXPECT_EQ(result.exit_code, row.exit_code) << (row.arguments.empty() ? "desktop" : row.arguments[0]);
  }
}

// A manifest whose path names another program is left in place, and unregistering still exits 0.
TEST_F(ProgramEntry, UnregisterLeavesAnotherProgramsRegistrationAndReportsABrokenOne) {
  fs::create_directories(manifest().parent_path());
  std::ofstream(manifest()) << R"({"path": "/opt/another/quorvane"})";
  ProgramRun result = run({"--unregister-host"});
  EXPECT_EQ(result.exit_code, 0);
  EXPECT_EQ(result.standard_error, "");
  EXPECT_TRUE(fs::exists(manifest()));

  // The nine characters written stop after the colon and its space, so the parser hits the end of
  // input at column 9. Its message is printed unchanged with exit code 1.
  std::ofstream(manifest(), std::ios::trunc) << "{\"path\": ";
  result = run({"--unregister-host"});
  EXPECT_EQ(result.exit_code, 1);
  EXPECT_EQ(result.standard_error, "EOF while parsing a value at line 1 column 9\n");
}

}  // namespace
}  // namespace quorvane::testing
