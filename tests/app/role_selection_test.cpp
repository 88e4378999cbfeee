#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "app/desktop_start.h"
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
  void remove_local_app_data() {
    for (const auto& [name, value] : without_local_app_data()) session.environment()[name] = value;
  }
  ProgramRun run(const std::vector<std::string>& arguments, const std::string& program_name = {},
                 const std::string& input = {}) {
    return run_program_with_input(kExecutable, arguments, input, session.environment(), program_name);
  }

  HostSession session;
};

enum class Role { Register, Unregister, Host, Desktop };

TEST_F(ProgramEntry, EveryArgumentTheProgramPathIncludedChoosesTheRole) {
  const std::string origin = "chrome-extension://pmobnlaehkfcigdjpmobnlaehkfcigdj/";
  struct Row {
    const char* description;
    std::string program_name;
    std::vector<std::string> arguments;
    Role role;
  };
  const std::vector<Row> rows = {
      {"register", {}, {"--register-host"}, Role::Register},
      {"both switches: only the removal", {}, {"--register-host", "--unregister-host"}, Role::Unregister},
      {"registration wins over the host switch", {}, {"--native-host", "--register-host"}, Role::Register},
      {"host switch in any position", {}, {"--gui", "x", "--native-host"}, Role::Host},
      {"browser launch", {}, {origin, "--parent-window=0"}, Role::Host},
      {"bare extension prefix", {}, {"chrome-extension://"}, Role::Host},
      {"program path equal to the register switch", "--register-host", {}, Role::Register},
      {"program path equal to the unregister switch", "--unregister-host", {}, Role::Unregister},
      {"program path equal to the host switch", "--native-host", {}, Role::Host},
      {"program path beginning with the prefix", origin, {}, Role::Host},
      {"one slash missing", {}, {"chrome-extension:/pmobnlaehkfcigdjpmobnlaehkfcigdj/"}, Role::Desktop},
      {"prefix in capitals", {}, {"CHROME-EXTENSION://" + origin.substr(19)}, Role::Desktop},
      {"switch in other case", {}, {"--Native-Host"}, Role::Desktop},
      {"switch with a value", {}, {"--register-host=1"}, Role::Desktop},
      {"switch with a space", {}, {" --native-host"}, Role::Desktop},
      {"the setup window's switch", {}, {"--gui"}, Role::Desktop},
      {"no arguments", {}, {}, Role::Desktop},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.description);
    fs::remove(manifest());
    if (row.role == Role::Unregister) {
      ASSERT_EQ(run({"--register-host"}).exit_code, 0);
      ASSERT_TRUE(fs::exists(manifest()));
    }
    const ProgramRun result = run(row.arguments, row.program_name, native_frame(kStatusRequest));
    switch (row.role) {
      case Role::Register:
        EXPECT_EQ(result.exit_code, 0);
        EXPECT_EQ(result.standard_error, "");
        EXPECT_EQ(result.standard_output, "");
        EXPECT_TRUE(fs::exists(manifest()));
        break;
      case Role::Unregister:
        EXPECT_EQ(result.exit_code, 0);
        EXPECT_EQ(result.standard_error, "");
        EXPECT_FALSE(fs::exists(manifest()));
        break;
      case Role::Host:
        EXPECT_EQ(result.exit_code, 0);
        EXPECT_EQ(result.standard_error, "");
        EXPECT_EQ(split_frames(result.standard_output), std::vector<std::string>{kStatusReply});
        EXPECT_FALSE(fs::exists(manifest())) << "the host role does not refresh the registration";
        break;
      case Role::Desktop:
        EXPECT_EQ(result.exit_code, 101);
        EXPECT_EQ(result.standard_error, kDesktopCannotStart);
        EXPECT_EQ(result.standard_output, "");
        EXPECT_TRUE(fs::exists(manifest())) << "the desktop role refreshes the registration first";
        break;
    }
  }
}

TEST_F(ProgramEntry, FailedRegistrationExitsWithOneAndItsLine) {
  remove_local_app_data();
  for (const char* role : {"--register-host", "--unregister-host"}) {
    const ProgramRun result = run({role});
    EXPECT_EQ(result.exit_code, 1) << role;
    EXPECT_EQ(result.standard_error, "Local app data unavailable\n") << role;
  }
  // At desktop start the failure is reported and start-up goes on.
  const ProgramRun desktop = run({});
  EXPECT_EQ(desktop.exit_code, 101);
  EXPECT_EQ(desktop.standard_error, "Browser registration: Local app data unavailable\n" + kDesktopCannotStart);
}

TEST_F(ProgramEntry, UnreadStandardErrorKeepsTheExitCodes) {
  remove_local_app_data();
  const struct {
    std::vector<std::string> arguments;
    int exit_code;
  } cases[] = {{{"--register-host"}, 1}, {{"--unregister-host"}, 1}, {{}, 101}};
  for (const auto& row : cases) {
    const ProgramRun result = run_program_with_closed_error(kExecutable, row.arguments, session.environment());
    EXPECT_EQ(result.exit_code, row.exit_code) << (row.arguments.empty() ? "desktop" : row.arguments[0]);
  }
}

TEST_F(ProgramEntry, UnregisterLeavesAnotherProgramsRegistrationAndReportsABrokenOne) {
  fs::create_directories(manifest().parent_path());
  std::ofstream(manifest()) << R"({"path": "/opt/another/quorvane"})";
  ProgramRun result = run({"--unregister-host"});
  EXPECT_EQ(result.exit_code, 0);
  EXPECT_EQ(result.standard_error, "");
  EXPECT_TRUE(fs::exists(manifest()));

  std::ofstream(manifest(), std::ios::trunc) << "{\"path\": ";
  result = run({"--unregister-host"});
  EXPECT_EQ(result.exit_code, 1);
  EXPECT_EQ(result.standard_error, "EOF while parsing a value at line 1 column 9\n");
}

}  // namespace
}  // namespace quorvane::testing
