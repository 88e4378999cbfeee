#include "platform/own_process.h"

#include <sys/wait.h>

#include <gtest/gtest.h>

#include <cerrno>
#include <chrono>
#include <fstream>
#include <iterator>
#include <thread>

#include "support/temp_dir.h"

namespace quorvane::platform {
namespace {

std::string wait_for_file(const std::filesystem::path& path) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(120);
  while (!std::filesystem::exists(path) && std::chrono::steady_clock::now() < deadline) {
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

TEST(OwnProcess, ExecutablePathIsThisTestProgram) {
  auto path = own_executable_path();
  ASSERT_TRUE(path.has_value()) << path.error();
  EXPECT_EQ(path->filename(), "platform_tests");
  EXPECT_TRUE(path->is_absolute());
}

TEST(OwnProcess, DetachedChildGetsNullStreamsAndLeavesNoZombie) {
  testing::TempDir dir;
  const auto report = dir.path() / "report";
  const std::string script =
      "a=$(readlink /proc/$$/fd/0); b=$(readlink /proc/$$/fd/1); "
      "printf '%s\\n%s\\n%s\\n' \"$a\" \"$b\" \"$1\" > '" + report.string() + ".tmp'; mv '" +
      report.string() + ".tmp' '" + report.string() + "'";
  auto started = start_detached("/bin/sh", {"-c", script, "sh", "--gui"});
  ASSERT_TRUE(started.has_value()) << started.error();

  // The intermediate process has been reaped already: nothing is left for us to wait for.
  EXPECT_EQ(::waitpid(-1, nullptr, WNOHANG), -1);
  EXPECT_EQ(errno, ECHILD);

  EXPECT_EQ(wait_for_file(report), "/dev/null\n/dev/null\n--gui\n");
}

TEST(OwnProcess, ProgramThatCannotStartGivesTheSystemText) {
  testing::TempDir dir;
  auto started = start_detached(dir.path() / "no-such-program", {"--gui"});
  ASSERT_FALSE(started.has_value());
  EXPECT_EQ(started.error(), "No such file or directory (os error 2)");
}

}  // namespace
}  // namespace quorvane::platform
