#include "platform/limited_process.h"

#include <gtest/gtest.h>

#ifdef _WIN32
#include <windows.h>
#include <tlhelp32.h>
#else
#include <signal.h>
#include <sys/wait.h>

#include <cerrno>
#endif

#include <string>

#include "support/limited_run.h"

namespace quorvane::platform {
namespace {

using namespace std::chrono_literals;
using Kind = LimitedProcessEnd::Kind;
using testing::run_limited_process;

const std::filesystem::path kChild = QUORVANE_SCRIPTED_CHILD;

std::span<const std::uint8_t> bytes(std::string_view text) {
  return {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()};
}

#ifdef _WIN32
constexpr int kAccessViolation = static_cast<int>(EXCEPTION_ACCESS_VIOLATION);

// Wine keeps neither a job's processor-time nor its memory limit.
bool job_limits_enforced() {
  return ::GetProcAddress(::GetModuleHandleW(L"ntdll.dll"), "wine_get_version") == nullptr;
}

// No process that this one started is still there.
bool no_child_left() {
  const HANDLE snapshot = ::CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0);
  if (snapshot == INVALID_HANDLE_VALUE) return false;
  PROCESSENTRY32W entry{};
  entry.dwSize = sizeof entry;
  bool found = false;
  for (BOOL more = ::Process32FirstW(snapshot, &entry); more; more = ::Process32NextW(snapshot, &entry)) {
    found = found || entry.th32ParentProcessID == ::GetCurrentProcessId();
  }
  ::CloseHandle(snapshot);
  return !found;
}
#else
constexpr int kAccessViolation = SIGSEGV;

bool job_limits_enforced() { return true; }

// No child of this process is left, running or unwaited.
bool no_child_left() { return ::waitpid(-1, nullptr, WNOHANG) < 0 && errno == ECHILD; }
#endif

struct Case {
  std::string name;
  std::string script;
  ProcessLimits limits;
  Kind kind;
  int code;
  std::string output;
};

const std::string kLongLine(3'000'000, '#');

// Wall time for a child that is not meant to meet it, however busy the machine.
constexpr std::chrono::milliseconds kRoom = std::chrono::minutes(2);

void expect_end(const Case& c) {
  const auto end = run_limited_process(kChild, bytes(c.script), c.limits);
  ASSERT_TRUE(end) << c.name << ": " << end.error();
  EXPECT_EQ(end->kind, c.kind) << c.name;
  EXPECT_EQ(end->code, c.code) << c.name;
  EXPECT_EQ(std::string(end->output.begin(), end->output.end()), c.output) << c.name;
  EXPECT_TRUE(no_child_left()) << c.name;
}

TEST(LimitedProcess, EndsWithinEveryLimitAndLeavesNoChild) {
  const Case cases[] = {
      {"exit status and output", "exit 7 abc", {kRoom, 120, 100}, Kind::Exited, 7, "abc"},
      {"crash", "crash", {kRoom, 120, 100}, Kind::Signalled, kAccessViolation, ""},
      {"wall time", "sleep", {300ms, 5, 100}, Kind::TimedOut, 0, ""},
      {"wall time after closing its output", "close-sleep", {300ms, 5, 100}, Kind::TimedOut, 0, ""},
      {"output past the limit", "flood", {kRoom, 120, 1000}, Kind::OutputTooLong, 0, ""},
      {"output as long as the limit", "exit 0 abc", {kRoom, 120, 3}, Kind::Exited, 0, "abc"},
      // Several pipe loads, none of which may end it.
      {"output without a bound", "echo " + kLongLine, {kRoom, 120, std::nullopt}, Kind::Exited, 0, kLongLine},
      {"memory within the limit", "hold 16", {kRoom, 120, 100, 256 << 20}, Kind::Exited, 0, "held"},
  };
  for (const auto& c : cases) expect_end(c);
}

// Where the system does not stop a child at these limits, the wall time still does, and the
// memory is the child's to take.
TEST(LimitedProcess, ProcessorTimeAndMemoryAreBoundedWhereTheSystemKeepsTheLimits) {
  const bool enforced = job_limits_enforced();
  const auto cpu = run_limited_process(kChild, bytes("spin"), {enforced ? kRoom : 3s, 1, 100});
  ASSERT_TRUE(cpu) << cpu.error();
  if (enforced) {
    EXPECT_EQ(cpu->kind, Kind::Signalled);
    EXPECT_TRUE(is_cpu_limit_signal(cpu->code)) << cpu->code;
  } else {
    EXPECT_EQ(cpu->kind, Kind::TimedOut);
  }
  EXPECT_TRUE(no_child_left());

  expect_end({"memory past the limit", "hold 512", {kRoom, 120, 100, 128 << 20}, Kind::Exited,
              enforced ? 9 : 0, enforced ? "refused" : "held"});
}

TEST(LimitedProcess, WholeInputReachesTheChild) {
  // More than a pipe holds, so a parent that wrote it all before reading would block.
  std::string input = "echo " + std::string(3'000'000, '#') + "end";
  const auto end = run_limited_process(kChild, bytes(input), {kRoom, 120, input.size()});
  ASSERT_TRUE(end) << end.error();
  EXPECT_EQ(end->kind, Kind::Exited);
  EXPECT_EQ(std::string(end->output.begin(), end->output.end()), input.substr(5));
}

TEST(LimitedProcess, ProgramThatCannotStartGivesTheSystemText) {
  const auto end = run_limited_process(kChild.parent_path() / "no-such-renderer", {}, {1s, 1, 10});
  ASSERT_FALSE(end);
  // ENOENT, ERROR_FILE_NOT_FOUND.
  EXPECT_TRUE(end.error().ends_with(" (os error 2)")) << end.error();
  EXPECT_GT(end.error().size(), std::string(" (os error 2)").size());
}

}  // namespace
}  // namespace quorvane::platform
