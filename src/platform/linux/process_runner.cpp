#include "platform/process_runner.h"

#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <utility>

#include "base/os_error.h"
#include "platform/linux/spawn_handles.h"

extern char** environ;

namespace quorvane::platform {
namespace {

// Waits for the child on every path, so that no zombie is left behind.
class Child {
 public:
  explicit Child(pid_t pid) : pid_(pid) {}
  ~Child() {
    if (pid_ > 0) (void)wait();
  }
  Child(const Child&) = delete;
  Child& operator=(const Child&) = delete;

  std::expected<int, std::string> wait() {
    auto status = wait_for_child(std::exchange(pid_, -1));
    if (!status) return status;
    if (WIFEXITED(*status)) return WEXITSTATUS(*status);
    if (WIFSIGNALED(*status)) return 128 + WTERMSIG(*status);
    return 1;
  }

 private:
  pid_t pid_;
};

// Reads both pipes to their ends at once, so that a child filling one cannot block on it while
// we wait on the other.
std::expected<void, std::string> drain(Fd& out, Fd& err, std::string& out_text,
                                       std::string& err_text) {
  char buffer[65536];
  while (out.get() >= 0 || err.get() >= 0) {
    pollfd fds[2] = {{out.get(), POLLIN, 0}, {err.get(), POLLIN, 0}};
    if (::poll(fds, 2, -1) < 0) {
      if (errno == EINTR) continue;
      return std::unexpected(os_error_text(errno));
    }
    for (int i = 0; i < 2; ++i) {
      if (fds[i].fd < 0 || fds[i].revents == 0) continue;
      Fd& fd = i == 0 ? out : err;
      std::string& text = i == 0 ? out_text : err_text;
      ssize_t count = ::read(fd.get(), buffer, sizeof buffer);
      if (count < 0) {
        if (errno == EINTR || errno == EAGAIN) continue;
        return std::unexpected(os_error_text(errno));
      }
      if (count == 0) {
        fd.reset();
      } else {
        text.append(buffer, static_cast<std::size_t>(count));
      }
    }
  }
  return {};
}

}  // namespace

std::expected<ProcessOutput, std::string> run_process(const std::string& program,
                                                      const std::vector<std::string>& arguments) {
  auto out = make_pipe();
  if (!out) return std::unexpected(out.error());
  auto err = make_pipe();
  if (!err) return std::unexpected(err.error());

  SpawnActions actions;
  if (!actions.ok()) return std::unexpected(os_error_text(ENOMEM));
  if (int rc = ::posix_spawn_file_actions_addopen(actions.get(), STDIN_FILENO, "/dev/null",
                                                  O_RDONLY, 0);
      rc != 0) {
    return std::unexpected(os_error_text(rc));
  }
  if (int rc = ::posix_spawn_file_actions_adddup2(actions.get(), out->write.get(), STDOUT_FILENO);
      rc != 0) {
    return std::unexpected(os_error_text(rc));
  }
  if (int rc = ::posix_spawn_file_actions_adddup2(actions.get(), err->write.get(), STDERR_FILENO);
      rc != 0) {
    return std::unexpected(os_error_text(rc));
  }

  std::vector<char*> argv;
  argv.reserve(arguments.size() + 2);
  argv.push_back(const_cast<char*>(program.c_str()));
  for (const std::string& argument : arguments) argv.push_back(const_cast<char*>(argument.c_str()));
  argv.push_back(nullptr);

  pid_t pid = -1;
  // glibc reports a failed exec of the child here, as the error of the spawn itself.
  if (int rc = ::posix_spawnp(&pid, program.c_str(), actions.get(), nullptr, argv.data(), environ);
      rc != 0) {
    return std::unexpected(os_error_text(rc));
  }
  Child child(pid);
  out->write.reset();
  err->write.reset();

  ProcessOutput output;
  auto drained = drain(out->read, err->read, output.standard_output, output.standard_error);
  // Closed before the wait, so that a child still writing gets a broken pipe instead of blocking.
  out->read.reset();
  err->read.reset();
  auto status = child.wait();
  if (!drained) return std::unexpected(drained.error());
  if (!status) return std::unexpected(status.error());
  output.exit_code = *status;
  return output;
}

}  // namespace quorvane::platform
