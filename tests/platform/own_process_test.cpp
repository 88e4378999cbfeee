/*
 * Checks the Linux helpers for this program's own process. own_executable_path gives the absolute
 * path of the test binary. start_detached starts a program that reads from and writes to /dev/null
 * and keeps only our standard error beside them. That program is not our child to reap, and a
 * missing program gives the system text.
 */
#include "platform/linux/own_process_linux.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cerrno>
#include <chrono>
#include <fstream>
#include <iterator>
#include <thread>

#include "platform/own_process.h"
#include "support/file_text.h"
#include "support/temp_dir.h"

namespace quorvane::platform {
namespace {

// Polls every 10 ms for up to two minutes, then reads whatever is there, possibly nothing.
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
  // The script writes a .tmp file and renames it, so the report is whole the moment wait_for_file
  // sees it; "sh" becomes $0, so $1 is --gui.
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

// The window started for open_settings must not keep anything of the host's: not its pipes to
// the browser, not its standard output, not a descriptor that some library left open across exec.
TEST(OwnProcess, DetachedChildKeepsOnlyNullInputAndOutputAndOurStandardError) {
  testing::TempDir dir;
  const auto fifo = dir.path() / "report";
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  // F_DUPFD gives a copy at 50 or above without FD_CLOEXEC, so it would reach the child unless
  // start_detached closes it.
  const int inheritable = ::fcntl(STDIN_FILENO, F_DUPFD, 50);
  ASSERT_GE(inheritable, 0);
  char own_error[4096];
  // readlink adds no NUL, so only the first n bytes name our standard error.
  const ssize_t n = ::readlink("/proc/self/fd/2", own_error, sizeof own_error);
  ASSERT_GT(n, 0);

  auto started = start_detached(QUORVANE_SCRIPTED_CHILD, {"report-fds", fifo.string()});
  ::close(inheritable);
  ASSERT_TRUE(started.has_value()) << started.error();
  EXPECT_EQ(::waitpid(-1, nullptr, WNOHANG), -1) << "a child is left for us to wait for";
  EXPECT_EQ(errno, ECHILD);

  // Opening the FIFO waits for the child to write its report.
  const std::string report = testing::read_file_text(fifo);
  const auto first_line = report.find('\n');
  ASSERT_NE(first_line, std::string::npos) << report;
  // The report's first line names the child's parent, which must not be this process.
  EXPECT_NE(report.substr(0, first_line), "parent " + std::to_string(::getpid()))
      << "the child is ours to wait for";
  // Descriptors 0 and 1 must be /dev/null and 2 must be our standard error, and no other may be
  // listed.
  EXPECT_EQ(report.substr(first_line + 1),
            "0 /dev/null\n1 /dev/null\n2 " + std::string(own_error, static_cast<std::size_t>(n)) + "\n");
}

TEST(OwnProcess, ProgramThatCannotStartGivesTheSystemText) {
  testing::TempDir dir;
  auto started = start_detached(dir.path() / "no-such-program", {"--gui"});
  ASSERT_FALSE(started.has_value());
  EXPECT_EQ(started.error(), "No such file or directory (os error 2)");
}

}  // namespace
}  // namespace quorvane::platform
