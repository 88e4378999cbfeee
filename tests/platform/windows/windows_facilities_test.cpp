#include <gtest/gtest.h>

#include <filesystem>

#include "platform/known_folders.h"
#include "platform/own_process.h"
#include "platform/process_runner.h"

namespace quorvane::platform {
namespace {

TEST(KnownFolders, LocalAndRoamingAreTheUsersAppDataFolders) {
  const auto local = local_app_data_folder();
  const auto roaming = roaming_app_data_folder();
  ASSERT_TRUE(local && roaming);
  EXPECT_TRUE(local->is_absolute());
  EXPECT_EQ(local->filename(), "Local");
  EXPECT_EQ(roaming->filename(), "Roaming");
  EXPECT_EQ(local->parent_path(), roaming->parent_path());
}

TEST(OwnProcess, PathIsThisTestExecutable) {
  const auto path = own_executable_path();
  ASSERT_TRUE(path) << path.error();
  EXPECT_TRUE(path->is_absolute());
  EXPECT_EQ(path->filename(), "platform_tests.exe");
}

// cmd.exe echoes what it was handed, so the quoting of every argument shows in its output.
TEST(ProcessRunner, ArgumentsReachTheChildWholeAndBothOutputsAreCaptured) {
  const auto echoed = run_process("cmd.exe", {"/c", "echo", "two words", "tab\there"});
  ASSERT_TRUE(echoed) << echoed.error();
  EXPECT_EQ(echoed->exit_code, 0);
  EXPECT_EQ(echoed->standard_output, "\"two words\" \"tab\there\"\r\n");

  const auto failed = run_process("cmd.exe", {"/c", "echo oops 1>&2 & exit 3"});
  ASSERT_TRUE(failed) << failed.error();
  EXPECT_EQ(failed->exit_code, 3);
  EXPECT_EQ(failed->standard_output, "");
  EXPECT_TRUE(failed->standard_error.starts_with("oops")) << failed->standard_error;
}

TEST(ProcessRunner, MissingProgramIsTheSystemsText) {
  const auto missing = run_process("no-such-program-here.exe", {});
  ASSERT_FALSE(missing);
  EXPECT_TRUE(missing.error().ends_with(" (os error 2)")) << missing.error();
}

}  // namespace
}  // namespace quorvane::platform
