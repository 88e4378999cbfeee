/*
 * Runs the built program on Windows with --register-host and --unregister-host against the user's
 * own browser key, with LOCALAPPDATA pointed at a temporary folder. These tests need that key to
 * themselves, so the fixture skips them unless it can claim it. Two tests work differently. One
 * calls register_host in-process with a registry tool at a chosen path, to check failure texts
 * under a key of the test's own. The other plants refusing copies of reg.exe where a lookup would
 * look first.
 */
#include <windows.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <string>
#include <system_error>
#include <vector>

#include "base/os_error.h"
#include "json/value.h"
#include "platform/own_process.h"
#include "platform/windows/registry_tool.h"
#include "registration/build_settings.h"
#include "registration/host_registration.h"
#include "support/chrome_host_key.h"
#include "support/current_folder.h"
#include "support/file_text.h"
#include "support/host_process.h"
#include "support/temp_dir.h"
#include "support/windows/user_data_claim.h"

namespace quorvane {
namespace {

namespace fs = std::filesystem;
using testing::ProgramRun;
using testing::TempDir;

// Unlike the helper in the other registration test, this one makes no folders, so callers create
// them first.
void write_text(const fs::path& path, const std::string& text) {
  std::ofstream(path, std::ios::binary) << text;
}

// The real program with LOCALAPPDATA of the test's own, against the user's registry: the
// browser's key is the program's own, so the test runs only when it can claim it.
class RegExeRegistration : public ::testing::Test {
 protected:
  void SetUp() override {
    // A refusal says why the key can't be claimed, and the test is skipped with that text.
    if (const auto& refusal = claim_.refusal()) GTEST_SKIP() << *refusal;
  }

  // Runs the program with one role argument, empty standard input and the fixture's environment.
  ProgramRun run(const char* role, const fs::path& program = QUORVANE_EXECUTABLE) {
    return testing::run_program_with_input(program, {role}, "", environment_);
  }
  fs::path manifest() const { return local_.path() / "Quorvane" / "com.quorvane.host.json"; }
  std::optional<std::string> registered_value() { return testing::chrome_host_key_value(); }

  testing::UserDataClaim claim_;
  TempDir local_;
  // Members are initialized in declaration order, so local_ already has its path when this map is
  // built.
  std::map<std::string, std::string> environment_{{"LOCALAPPDATA", local_.path().string()}};
};

TEST_F(RegExeRegistration, RegisterPointsTheKeyAtTheManifestAndUnregisterRemovesIt) {
  // Registering twice must succeed both times, with nothing on standard error, and the key must
  // still name the manifest.
  for (int round = 0; round < 2; ++round) {
    SCOPED_TRACE(round == 0 ? "first registration" : "registration again");
    const ProgramRun registered = run("--register-host");
    EXPECT_EQ(registered.exit_code, 0) << registered.standard_error;
    EXPECT_EQ(registered.standard_error, "");
    const auto value = registered_value();
    ASSERT_TRUE(value) << "no key after registration";
    EXPECT_NE(value->find("REG_SZ"), std::string::npos) << *value;
    EXPECT_NE(value->find(manifest().string()), std::string::npos) << *value;
  }
  auto parsed = json::parse_value(testing::read_file_text(manifest()));
  ASSERT_TRUE(parsed) << parsed.error().text();
  const json::Value* path = parsed->find("path");
  ASSERT_TRUE(path != nullptr && path->is_string());
  // The executable as the system names it: a drive path, not the build machine's.
  EXPECT_TRUE(fs::path(path->as_string()).is_absolute()) << path->as_string();
  // Requiring a backslash before the file name also rules out relative and forward-slash forms.
  EXPECT_TRUE(path->as_string().ends_with("\\quorvane.exe")) << path->as_string();

  const ProgramRun unregistered = run("--unregister-host");
  EXPECT_EQ(unregistered.exit_code, 0) << unregistered.standard_error;
  EXPECT_FALSE(registered_value()) << "the key survived unregistration";
  EXPECT_FALSE(fs::exists(manifest()));
  // Unregistering removes the file only; the folder stays.
  EXPECT_TRUE(fs::is_directory(manifest().parent_path()));

  // Nothing is left to remove: still a success.
  EXPECT_EQ(run("--unregister-host").exit_code, 0);
}

TEST_F(RegExeRegistration, UnregisterLeavesOtherRegistrationsAlone) {
  struct Case {
    const char* what;
    // The manifest's new content from the registered one; empty: no manifest.
    std::string (*rewrite)(const std::string&);
  };
  // Each case rewrites the manifest just registered so that its path no longer matches, or removes
  // it. Unregistering must then leave the key in place.
  const Case cases[] = {
      {"no manifest", [](const std::string&) { return std::string(); }},
      {"path in other letter case",
       [](const std::string& text) {
         std::string upper = text;
         const std::size_t at = upper.find("quorvane.exe");
         // 12 is the length of the file name searched for, so only the file name changes case.
         upper.replace(at, 12, "QUORVANE.EXE");
         return upper;
       }},
      {"path not a text", [](const std::string&) { return std::string(R"({"path": 7})"); }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    ASSERT_EQ(run("--register-host").exit_code, 0);
    const std::string content = c.rewrite(testing::read_file_text(manifest()));
    if (content.empty()) {
      fs::remove(manifest());
    } else {
      write_text(manifest(), content);
    }
    const ProgramRun unregistered = run("--unregister-host");
    EXPECT_EQ(unregistered.exit_code, 0) << unregistered.standard_error;
    // The key outlives unregistration in every case, because no matching manifest was found.
    EXPECT_TRUE(registered_value()) << "another registration's key was deleted";
    EXPECT_EQ(fs::exists(manifest()), !content.empty());
    // Deleting the key directly makes each case start with no registration.
    testing::delete_chrome_host_key();
  }
}

TEST_F(RegExeRegistration, FailuresAreReportedWithTheirTexts) {
  {
    SCOPED_TRACE("no LOCALAPPDATA");
    // An empty LOCALAPPDATA counts as absent: both roles exit 1 and print the message followed by
    // a line feed.
    environment_["LOCALAPPDATA"] = "";
    for (const char* role : {"--register-host", "--unregister-host"}) {
      const ProgramRun result = run(role);
      EXPECT_EQ(result.exit_code, 1) << role;
      EXPECT_EQ(result.standard_error, "Local app data unavailable\n") << role;
    }
    EXPECT_FALSE(registered_value());
    // Restored so that the next block's program finds the manifest folder.
    environment_["LOCALAPPDATA"] = local_.path().string();
  }
  {
    SCOPED_TRACE("manifest that is not JSON");
    fs::create_directories(manifest().parent_path());
    // The JSON is cut off after the key, so unregistering exits 1 with the reader's position text
    // and keeps the file.
    write_text(manifest(), "{\"path\": ");
    const ProgramRun result = run("--unregister-host");
    EXPECT_EQ(result.exit_code, 1);
    EXPECT_NE(result.standard_error.find(" at line 1 column "), std::string::npos)
        << result.standard_error;
    EXPECT_TRUE(fs::exists(manifest()));
  }
}

// The registry tool that the registration is given fails: the new manifest stays.
TEST_F(RegExeRegistration, RegistryToolFailuresKeepTheNewManifest) {
  // register_host runs in this process here, so LOCALAPPDATA is set for the process itself rather
  // than passed to a child.
  const testing::EnvScope local_app_data("LOCALAPPDATA", local_.path().string().c_str());
  TempDir bin;
  // A text file named reg.exe: starting it fails with ERROR_BAD_EXE_FORMAT, and the system text
  // for that error becomes the registration's error.
  const fs::path not_a_program = bin.path() / "reg.exe";
  write_text(not_a_program, "not a program");
  struct Case {
    const char* what;
    fs::path tool;
    std::string message;
  };
  const Case cases[] = {
      {"reg.exe refuses", QUORVANE_REFUSING_REG, "Unable to register the print helper with Chrome"},
      {"reg.exe cannot be started", not_a_program, os_error_text(ERROR_BAD_EXE_FORMAT)},
  };
  const testing::TestRegistryKey key;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::error_code ignored;
    // Removed first, so a manifest found afterwards must have been written by this case. The
    // error_code form doesn't throw when there is no file.
    fs::remove(manifest(), ignored);
    const auto tool = platform::registry_tool_at(c.tool);
    const auto registered =
        register_host({platform::own_executable_path, key.host_key(), *tool, built_extension_id_list()});
    ASSERT_FALSE(registered);
    EXPECT_EQ(registered.error(), c.message);
    EXPECT_TRUE(fs::exists(manifest()));
  }
  // Neither tool left a value under the key.
  EXPECT_FALSE(testing::registry_key_value(key.host_key()));
}

// A program named reg.exe beside the executable or in the current folder would be found first by
// a lookup; the system's own does the registration.
TEST_F(RegExeRegistration, APlantedRegistryToolIsNeverRun) {
  TempDir bin;
  TempDir current;
  const fs::path program = bin.path() / "quorvane.exe";
  fs::copy_file(QUORVANE_EXECUTABLE, program);
  // Copies of the refusing tool sit beside the copied program and in the current folder. Either
  // one running would print to standard error and exit 1.
  fs::copy_file(QUORVANE_REFUSING_REG, bin.path() / "reg.exe");
  fs::copy_file(QUORVANE_REFUSING_REG, current.path() / "reg.exe");
  const testing::CurrentFolderScope in_current(current.path());
  const ProgramRun registered = run("--register-host", program);
  EXPECT_EQ(registered.exit_code, 0) << registered.standard_error;
  EXPECT_EQ(registered.standard_error, "");
  EXPECT_TRUE(registered_value()) << "no key after registration";
}

}  // namespace
}  // namespace quorvane
