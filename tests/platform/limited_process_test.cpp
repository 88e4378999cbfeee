#include "platform/limited_process.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>

#include <cerrno>
#include <string>

namespace quorvane::platform {
namespace {

using namespace std::chrono_literals;
using Kind = LimitedProcessEnd::Kind;

std::span<const std::uint8_t> bytes(std::string_view text) {
  return {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()};
}

// No child of this process is left, running or unwaited.
bool no_child_left() { return ::waitpid(-1, nullptr, WNOHANG) < 0 && errno == ECHILD; }

TEST(LimitedProcess, EndsWithinEveryLimitAndLeavesNoChild) {
  // The shell reads its script from the input.
  struct Case {
    std::string name;
    std::string script;
    ProcessLimits limits;
    Kind kind;
    int code;
    std::string output;
  };
  const Case cases[] = {
      {"exit status and output", "printf 'abc'; exit 7", {5s, 5, 100}, Kind::Exited, 7, "abc"},
      {"signal", "kill -SEGV $$", {5s, 5, 100}, Kind::Signalled, SIGSEGV, ""},
      {"wall time", "sleep 30", {300ms, 5, 100}, Kind::TimedOut, 0, ""},
      {"wall time after closing its output", "exec >&-; sleep 30", {300ms, 5, 100}, Kind::TimedOut, 0, ""},
      {"processor time", "while :; do :; done", {20s, 1, 100}, Kind::Signalled, SIGXCPU, ""},
      {"output past the limit", "while :; do printf 0123456789; done", {20s, 20, 1000},
       Kind::OutputTooLong, 0, ""},
  };
  for (const auto& c : cases) {
    const auto end = run_limited_process("/bin/sh", bytes(c.script), c.limits);
    ASSERT_TRUE(end) << c.name << ": " << end.error();
    EXPECT_EQ(end->kind, c.kind) << c.name;
    EXPECT_EQ(end->code, c.code) << c.name;
    EXPECT_EQ(std::string(end->output.begin(), end->output.end()), c.output) << c.name;
    EXPECT_TRUE(no_child_left()) << c.name;
  }
  EXPECT_TRUE(is_cpu_limit_signal(SIGXCPU));
}

TEST(LimitedProcess, WholeInputReachesTheChild) {
  // More than a pipe holds, so a parent that wrote it into a pipe first would block.
  std::string input(300000, '#');
  input += "end";
  const auto end = run_limited_process("/bin/cat", bytes(input), {5s, 5, input.size()});
  ASSERT_TRUE(end) << end.error();
  EXPECT_EQ(end->kind, Kind::Exited);
  EXPECT_EQ(std::string(end->output.begin(), end->output.end()), input);
}

TEST(LimitedProcess, ProgramThatCannotStartGivesTheSystemText) {
  const auto end = run_limited_process("/nonexistent/renderer", {}, {1s, 1, 10});
  ASSERT_FALSE(end);
  EXPECT_EQ(end.error(), "No such file or directory (os error 2)");
}

}  // namespace
}  // namespace quorvane::platform
