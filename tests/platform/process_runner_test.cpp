/*
 * Runs real child programs through run_process and checks the result: the exit code with both
 * output streams captured in full, arguments passed byte for byte, an empty standard input, a
 * signal death reported as 128 plus the signal number, and a failed start reported as the system's
 * error text. Each test asserts has_value first, so a failed start prints its text instead of
 * reading an empty result.
 */
#include "platform/process_runner.h"

#include <gtest/gtest.h>

#include "support/temp_dir.h"

namespace quorvane::platform {
namespace {

TEST(ProcessRunnerTest, CapturesBothOutputsAndTheExitCode) {
  auto result = run_process("sh", {"-c", "printf 'out\\n'; printf 'err' >&2; exit 3"});
  ASSERT_TRUE(result.has_value()) << result.error();
  EXPECT_EQ(*result, (ProcessOutput{3, "out\n", "err"}));
}

TEST(ProcessRunnerTest, PassesArgumentsUnchanged) {
  // printf reuses its format for each argument, so the empty argument gives an empty field between
  // two bars.
  auto result = run_process("printf", {"%s|", "two words", "", "quote\"d", "标签"});
  ASSERT_TRUE(result.has_value()) << result.error();
  EXPECT_EQ(result->standard_output, "two words||quote\"d|标签|");
}

TEST(ProcessRunnerTest, LargeOutputOnBothStreamsDoesNotDeadlock) {
  // Far more than a pipe holds, on both streams at once.
  auto result = run_process("sh", {"-c", "head -c 1000000 /dev/zero; head -c 700000 /dev/zero >&2"});
  ASSERT_TRUE(result.has_value()) << result.error();
  EXPECT_EQ(result->exit_code, 0);
  EXPECT_EQ(result->standard_output.size(), 1000000U);
  EXPECT_EQ(result->standard_error.size(), 700000U);
}

TEST(ProcessRunnerTest, StandardInputIsEmpty) {
  // wc counts the bytes on the child's standard input; 0 shows that input is empty and already at
  // its end.
  auto result = run_process("sh", {"-c", "wc -c"});
  ASSERT_TRUE(result.has_value()) << result.error();
  EXPECT_EQ(result->standard_output, "0\n");
}

TEST(ProcessRunnerTest, AChildEndedBySignalReportsItsNumber) {
  // The shell sends SIGTERM (15) to itself, so there is no exit status, and the result is 128 + 15
  // = 143.
  auto result = run_process("sh", {"-c", "kill -TERM $$"});
  ASSERT_TRUE(result.has_value()) << result.error();
  EXPECT_EQ(result->exit_code, 128 + 15);
}

TEST(ProcessRunnerTest, AProgramThatCannotStartGivesTheSystemsText) {
  auto missing = run_process("quorvane-no-such-program", {});
  ASSERT_FALSE(missing.has_value());
  EXPECT_EQ(missing.error(), "No such file or directory (os error 2)");

  quorvane::testing::TempDir folder;
  // A folder exists but cannot be run, so this start fails with a different error than the missing
  // program.
  auto not_executable = run_process(folder.path().string(), {});
  ASSERT_FALSE(not_executable.has_value());
  EXPECT_EQ(not_executable.error(), "Permission denied (os error 13)");
}

}  // namespace
}  // namespace quorvane::platform
