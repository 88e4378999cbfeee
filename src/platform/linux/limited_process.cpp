#include "platform/limited_process.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/mman.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <limits>
#include <string>
#include <string_view>
#include <utility>

#include "base/linux/unique_fd.h"
#include "base/linux/write_all.h"
#include "base/os_error.h"
#include "platform/linux/child_pipe.h"
#include "platform/linux/owned_child.h"

namespace quorvane::platform {
namespace {

using Clock = std::chrono::steady_clock;

// The whole input in an anonymous file, so that the child reads it at its own pace and the
// parent never blocks on a pipe.
std::expected<UniqueFd, std::string> input_file(std::span<const std::uint8_t> input) {
  UniqueFd file(::memfd_create("quorvane-input", MFD_CLOEXEC));
  if (!file.valid()) return std::unexpected(os_error_text(errno));
  const std::string_view bytes(reinterpret_cast<const char*>(input.data()), input.size());
  if (const int error = write_all(file.get(), bytes).error; error != 0) {
    return std::unexpected(os_error_text(error));
  }
  if (::lseek(file.get(), 0, SEEK_SET) != 0) return std::unexpected(os_error_text(errno));
  return file;
}

int remaining_ms(Clock::time_point deadline) {
  const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
  return left.count() <= 0 ? 0 : static_cast<int>(left.count());
}

// Whether `fd` became readable before the deadline.
std::expected<bool, std::string> readable_before(int fd, Clock::time_point deadline) {
  for (;;) {
    pollfd entry{fd, POLLIN, 0};
    const int ready = ::poll(&entry, 1, remaining_ms(deadline));
    if (ready < 0 && errno == EINTR) continue;
    if (ready < 0) return std::unexpected(os_error_text(errno));
    return ready > 0;
  }
}

}  // namespace

bool is_cpu_limit_signal(int signal) { return signal == SIGXCPU; }

std::string system_stop_text(int code) { return "signal " + std::to_string(code); }

struct LimitedProcess::State {
  OwnedChild child;
  UniqueFd output;
  Clock::time_point deadline;
  std::optional<std::size_t> output_limit;
};

void LimitedProcess::StateDeleter::operator()(State* state) const { delete state; }

std::expected<LimitedProcess, std::string> LimitedProcess::start(
    const std::filesystem::path& program, std::span<const std::uint8_t> input,
    const ProcessLimits& limits) {
  const Clock::time_point deadline = Clock::now() + limits.wall_time;
  auto stdin_file = input_file(input);
  if (!stdin_file) return std::unexpected(stdin_file.error());
  auto output = make_pipe();
  if (!output) return std::unexpected(output.error());
  // A larger pipe moves a large answer in fewer rounds; the default size still works.
  (void)::fcntl(output->read.get(), F_SETPIPE_SZ, 1 << 20);
  UniqueFd null_error(::open("/dev/null", O_WRONLY | O_CLOEXEC));
  if (!null_error.valid()) return std::unexpected(os_error_text(errno));

  auto child = OwnedChild::spawn(program.string(), {stdin_file->get(), output->write.get(), null_error.get()});
  if (!child) return std::unexpected(child.error());
  const pid_t pid = child->pid();
  StatePointer state(new State{std::move(*child), std::move(output->read), deadline, limits.output_limit});

  // The soft limit sends SIGXCPU; the hard one, a second later, kills a child that ignores it.
  const rlimit cpu{limits.cpu_seconds, limits.cpu_seconds + 1};
  const rlimit no_core{0, 0};
  if (::prlimit(pid, RLIMIT_CPU, &cpu, nullptr) != 0 ||
      ::prlimit(pid, RLIMIT_CORE, &no_core, nullptr) != 0) {
    return std::unexpected(os_error_text(errno));
  }
  // The data limit counts what the child writes to, as a commit limit would; its address space,
  // which a child may have narrowed itself already, is left alone.
  if (limits.memory_limit != 0) {
    const rlimit data{limits.memory_limit, limits.memory_limit};
    if (::prlimit(pid, RLIMIT_DATA, &data, nullptr) != 0) return std::unexpected(os_error_text(errno));
  }
  return LimitedProcess(std::move(state));
}

std::expected<LimitedProcessEnd, std::string> LimitedProcess::finish() {
  OwnedChild& child = state_->child;
  UniqueFd& output = state_->output;
  const Clock::time_point deadline = state_->deadline;
  const std::size_t output_limit = state_->output_limit.value_or(std::numeric_limits<std::size_t>::max());

  LimitedProcessEnd end;
  std::vector<std::uint8_t> buffer(1 << 20);
  bool open = true;
  while (open) {
    auto readable = readable_before(output.get(), deadline);
    if (!readable) return std::unexpected(readable.error());
    if (!*readable) {
      child.kill();
      end.kind = LimitedProcessEnd::Kind::TimedOut;
      break;
    }
    const ssize_t n = ::read(output.get(), buffer.data(), buffer.size());
    if (n < 0 && (errno == EINTR || errno == EAGAIN)) continue;
    if (n < 0) return std::unexpected(os_error_text(errno));
    if (n == 0) {
      open = false;
    } else if (end.output.size() + static_cast<std::size_t>(n) > output_limit) {
      child.kill();
      end.kind = LimitedProcessEnd::Kind::OutputTooLong;
      break;
    } else {
      const std::size_t needed = end.output.size() + static_cast<std::size_t>(n);
      // Grown by doubling, but never reserved past the limit.
      if (end.output.capacity() < needed) {
        end.output.reserve(std::min(output_limit, std::max(needed, end.output.capacity() * 2)));
      }
      end.output.insert(end.output.end(), buffer.data(), buffer.data() + n);
    }
  }
  output.reset();

  if (open) {
    auto status = child.wait();
    if (!status) return std::unexpected(status.error());
    end.output.clear();
    return end;
  }
  // Its output is closed; it has the rest of the wall time to end.
  UniqueFd pidfd(static_cast<int>(::syscall(SYS_pidfd_open, child.pid(), 0)));
  if (!pidfd.valid()) return std::unexpected(os_error_text(errno));
  auto ended = readable_before(pidfd.get(), deadline);
  if (!ended) return std::unexpected(ended.error());
  if (!*ended) {
    child.kill();
    (void)child.wait();
    end.kind = LimitedProcessEnd::Kind::TimedOut;
    end.output.clear();
    return end;
  }
  child.kill();
  auto status = child.wait();
  if (!status) return std::unexpected(status.error());
  if (WIFEXITED(*status)) {
    end.kind = LimitedProcessEnd::Kind::Exited;
    end.code = WEXITSTATUS(*status);
  } else {
    end.kind = LimitedProcessEnd::Kind::Signalled;
    end.code = WIFSIGNALED(*status) ? WTERMSIG(*status) : 0;
  }
  return end;
}

}  // namespace quorvane::platform
