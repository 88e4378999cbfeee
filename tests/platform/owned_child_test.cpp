/*
 * Checks OwnedChild on Linux. spawn runs a program with the three descriptors given, and
 * optionally a chosen argv and environment, and the child keeps no other descriptor. wait returns
 * the raw waitpid status, and dropping the object ends the child together with the processes it
 * started and reaps it. The fixture writes each script to child.sh and opens /dev/null and a pipe
 * whose write end becomes the child's standard output. Each test drops its own write end before
 * reading, since a read only sees end of input once every writer is gone.
 */
#include "platform/linux/owned_child.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cerrno>
#include <chrono>
#include <fstream>
#include <optional>
#include <string>
#include <thread>

#include "base/linux/unique_fd.h"
#include "platform/linux/child_pipe.h"
#include "support/file_text.h"
#include "support/temp_dir.h"

namespace quorvane::platform {
namespace {

// A shell script at `path` that the child runs as its program.
void write_script(const std::filesystem::path& path, const std::string& body) {
  std::ofstream(path) << "#!/bin/sh\n" << body << "\n";
  // owner_all gives the owner execute permission, which the spawn needs to run the script.
  std::filesystem::permissions(path, std::filesystem::perms::owner_all);
}

// The first line the child writes, or nothing when its output ends first.
std::optional<std::string> first_line(const UniqueFd& from_child) {
  std::string line;
  char c = 0;
  for (;;) {
    // One byte per read, so nothing past the newline is taken from the pipe.
    const ssize_t n = ::read(from_child.get(), &c, 1);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return std::nullopt;
    if (c == '\n') return line;
    line += c;
  }
}

// Gone, or ended and waiting for whoever adopted it to reap it.
bool has_ended(pid_t pid) {
  // The state letter follows the ") " that closes the command name in /proc/<pid>/stat; Z marks a
  // zombie, and an empty read means the process is gone.
  const std::string status = testing::read_file_text("/proc/" + std::to_string(pid) + "/stat");
  const auto state = status.find(") ");
  return status.empty() || (state != std::string::npos && status.compare(state + 2, 1, "Z") == 0);
}

class OwnedChildTest : public ::testing::Test {
 protected:
  std::expected<OwnedChild, std::string> spawn(const std::string& script) {
    write_script(program_, script);
    return OwnedChild::spawn(program_.string(), {null_.get(), output_->write.get(), null_.get()});
  }

  testing::TempDir folder_;
  std::filesystem::path program_ = folder_.path() / "child.sh";
  UniqueFd null_{::open("/dev/null", O_RDWR | O_CLOEXEC)};
  std::expected<Pipe, std::string> output_ = make_pipe();
};

TEST_F(OwnedChildTest, WhatTheChildStartedEndsWithItWhenItIsDropped) {
  pid_t started = -1;
  {
    // The sleep runs in the background, its pid goes out as the first line, and wait keeps the
    // shell alive until the child object is dropped.
    auto child = spawn("sleep 600 &\necho $!\nwait");
    ASSERT_TRUE(child) << child.error();
    output_->write.reset();
    const auto line = first_line(output_->read);
    ASSERT_TRUE(line);
    started = std::stoi(*line);
  }
  // The child itself has been reaped: nothing of ours is left to wait for.
  EXPECT_EQ(::waitpid(-1, nullptr, WNOHANG), -1);
  EXPECT_EQ(errno, ECHILD);
  // Its own child was killed with it; only the reaping by whoever adopted it may still lag.
  const auto guard = std::chrono::steady_clock::now() + std::chrono::minutes(2);
  while (!has_ended(started) && std::chrono::steady_clock::now() < guard) {
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  EXPECT_TRUE(has_ended(started)) << started;
}

TEST_F(OwnedChildTest, TheChildKeepsOnlyItsStandardDescriptors) {
  // Open across exec, as a descriptor that some library left without O_CLOEXEC would be; well
  // above those the shell opens for itself.
  UniqueFd inheritable(::fcntl(null_.get(), F_DUPFD, 50));
  ASSERT_GE(inheritable.get(), 0);
  const std::string fd = std::to_string(inheritable.get());
  // The shell prints each number that names an open descriptor under /proc/self/fd, so only "0 1 2
  // " is expected.
  auto child = spawn("for fd in 0 1 2 " + fd + "; do [ -e /proc/self/fd/$fd ] && printf '%s ' $fd; done; echo");
  ASSERT_TRUE(child) << child.error();
  output_->write.reset();
  EXPECT_EQ(first_line(output_->read), "0 1 2 ");
  auto status = child->wait();
  ASSERT_TRUE(status) << status.error();
  EXPECT_TRUE(WIFEXITED(*status) && WEXITSTATUS(*status) == 0) << *status;
}

TEST_F(OwnedChildTest, WaitGivesTheRawStatus) {
  auto exited = spawn("exit 3");
  ASSERT_TRUE(exited) << exited.error();
  auto status = exited->wait();
  ASSERT_TRUE(status) << status.error();
  EXPECT_TRUE(WIFEXITED(*status) && WEXITSTATUS(*status) == 3) << *status;

  // The shell sends SIGTERM to itself, so the status shows a signal rather than an exit.
  auto killed = spawn("kill -TERM $$");
  ASSERT_TRUE(killed) << killed.error();
  status = killed->wait();
  ASSERT_TRUE(status) << status.error();
  EXPECT_TRUE(WIFSIGNALED(*status) && WTERMSIG(*status) == SIGTERM) << *status;
}

TEST_F(OwnedChildTest, TheChildGetsTheArgumentsAndOnlyTheEnvironmentItIsGiven) {
  const std::string script =
      R"sh(printf '%s|%s|%s|%s|%s\n' "$(tr '\0' '\n' < /proc/$$/cmdline | head -n 1)" "$0" "$1" )sh"
      R"sh("$QUORVANE_PROBE" "${HOME-unset}")sh";
  // argv[0] is named-shell, not /bin/sh. After -c, the script sees zero as $0 and "one two" as a
  // single $1. The probe value keeps its second '='. HOME is not passed, so it prints unset.
  auto child = OwnedChild::spawn("/bin/sh", {"named-shell", "-c", script, "zero", "one two"},
                                 {"QUORVANE_PROBE=a=b", "PATH=/usr/bin:/bin"},
                                 {null_.get(), output_->write.get(), null_.get()});
  ASSERT_TRUE(child) << child.error();
  output_->write.reset();
  EXPECT_EQ(first_line(output_->read), "named-shell|zero|one two|a=b|unset");
  auto status = child->wait();
  ASSERT_TRUE(status) << status.error();
  EXPECT_TRUE(WIFEXITED(*status) && WEXITSTATUS(*status) == 0) << *status;
}

TEST_F(OwnedChildTest, AProgramThatCannotStartGivesTheSystemText) {
  auto missing = OwnedChild::spawn((folder_.path() / "no-such-program").string(),
                                   {null_.get(), null_.get(), null_.get()});
  ASSERT_FALSE(missing);
  EXPECT_EQ(missing.error(), "No such file or directory (os error 2)");

  // A folder cannot be executed, which gives EACCES.
  auto not_executable = OwnedChild::spawn(folder_.path().string(), {null_.get(), null_.get(), null_.get()});
  ASSERT_FALSE(not_executable);
  EXPECT_EQ(not_executable.error(), "Permission denied (os error 13)");
}

}  // namespace
}  // namespace quorvane::platform
