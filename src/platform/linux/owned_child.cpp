#include "platform/linux/owned_child.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <utility>

#include "base/linux/unique_fd.h"
#include "base/os_error.h"
#include "platform/linux/child_pipe.h"

extern char** environ;

namespace quorvane::platform {
namespace {

// A posix_spawn record, destroyed on every path once its init has succeeded.
template <typename Record, auto init, auto destroy>
class SpawnRecord {
 public:
  SpawnRecord() : ok_(init(&record_) == 0) {}
  ~SpawnRecord() {
    if (ok_) destroy(&record_);
  }
  SpawnRecord(const SpawnRecord&) = delete;
  SpawnRecord& operator=(const SpawnRecord&) = delete;
  [[nodiscard]] bool ok() const { return ok_; }
  Record* get() { return &record_; }

 private:
  Record record_{};
  bool ok_;
};

using SpawnActions =
    SpawnRecord<posix_spawn_file_actions_t, posix_spawn_file_actions_init, posix_spawn_file_actions_destroy>;
using SpawnAttributes = SpawnRecord<posix_spawnattr_t, posix_spawnattr_init, posix_spawnattr_destroy>;

// The first descriptor after standard input, output and error.
constexpr int kFirstOther = STDERR_FILENO + 1;

// Moves `fd` above the standard descriptors, closing on exec; false with errno set on failure.
bool above_standard(UniqueFd& fd) {
  if (fd.get() >= kFirstOther) return true;
  UniqueFd moved(::fcntl(fd.get(), F_DUPFD_CLOEXEC, kFirstOther));
  if (!moved.valid()) return false;
  fd = std::move(moved);
  return true;
}

// What both spawns share: the streams, the process group, the rest of the descriptors closed.
std::expected<pid_t, std::string> spawn_child(const std::string& program, char* const argv[],
                                              char* const environment[],
                                              const ChildStandardFds& standard) {
  SpawnActions actions;
  if (!actions.ok()) return std::unexpected(os_error_text(ENOMEM));
  int rc = ::posix_spawn_file_actions_adddup2(actions.get(), standard.input, STDIN_FILENO);
  if (rc == 0) rc = ::posix_spawn_file_actions_adddup2(actions.get(), standard.output, STDOUT_FILENO);
  if (rc == 0) rc = ::posix_spawn_file_actions_adddup2(actions.get(), standard.error, STDERR_FILENO);
  if (rc == 0) rc = ::posix_spawn_file_actions_addclosefrom_np(actions.get(), STDERR_FILENO + 1);
  if (rc != 0) return std::unexpected(os_error_text(rc));

  SpawnAttributes attributes;
  if (!attributes.ok()) return std::unexpected(os_error_text(ENOMEM));
  rc = ::posix_spawnattr_setflags(attributes.get(), POSIX_SPAWN_SETPGROUP);
  if (rc == 0) rc = ::posix_spawnattr_setpgroup(attributes.get(), 0);
  if (rc != 0) return std::unexpected(os_error_text(rc));

  pid_t pid = -1;
  // glibc reports a failed exec of the child here, as the error of the spawn itself.
  rc = ::posix_spawn(&pid, program.c_str(), actions.get(), attributes.get(), argv, environment);
  if (rc != 0) return std::unexpected(os_error_text(rc));
  return pid;
}

// Pointers into `texts`, ended by a null one, as exec takes them.
std::vector<char*> null_ended(std::vector<std::string>& texts) {
  std::vector<char*> pointers;
  for (auto& text : texts) pointers.push_back(text.data());
  pointers.push_back(nullptr);
  return pointers;
}

}  // namespace

std::expected<OwnedChild, std::string> OwnedChild::spawn(const std::string& program,
                                                         const ChildStandardFds& standard) {
  char* argv[] = {const_cast<char*>(program.c_str()), nullptr};
  auto pid = spawn_child(program, argv, environ, standard);
  if (!pid) return std::unexpected(pid.error());
  return OwnedChild(*pid);
}

std::expected<OwnedChild, std::string> OwnedChild::spawn(const std::string& program,
                                                         std::vector<std::string> argv,
                                                         std::vector<std::string> environment,
                                                         const ChildStandardFds& standard) {
  auto pid = spawn_child(program, null_ended(argv).data(), null_ended(environment).data(), standard);
  if (!pid) return std::unexpected(pid.error());
  return OwnedChild(*pid);
}

std::expected<void, std::string> OwnedChild::start_detached(const std::string& program,
                                                            const std::vector<std::string>& argv) {
  // Everything the children need is made before forking: the caller may have other threads, so
  // after fork only async-signal-safe calls are made. The descriptors sit above the standard
  // ones, which the child overwrites, and close on exec.
  std::vector<std::string> argument_copies = argv;
  std::vector<char*> arguments = null_ended(argument_copies);
  char** environment = environ;
  UniqueFd null_device(::open("/dev/null", O_RDWR | O_CLOEXEC));
  if (!null_device.valid() || !above_standard(null_device)) {
    return std::unexpected(os_error_text(errno));
  }
  // The child reports a failed exec through this pipe; a successful exec closes it.
  auto report_pipe = make_pipe();
  if (!report_pipe) return std::unexpected(report_pipe.error());
  UniqueFd& report_read = report_pipe->read;
  UniqueFd& report_write = report_pipe->write;
  if (!above_standard(report_write)) return std::unexpected(os_error_text(errno));

  const pid_t middle_pid = ::fork();
  if (middle_pid < 0) return std::unexpected(os_error_text(errno));
  if (middle_pid == 0) {
    const pid_t child = ::fork();
    if (child != 0) {
      const int error = errno;
      if (child < 0) (void)!::write(report_write.get(), &error, sizeof error);
      ::_exit(child < 0 ? 1 : 0);
    }
    int error = 0;
    if (::dup2(null_device.get(), STDIN_FILENO) < 0 ||
        ::dup2(null_device.get(), STDOUT_FILENO) < 0) {
      error = errno;
    }
    // The report stays open up to the exec, as the one descriptor above the standard ones.
    int report = report_write.get();
    if (error == 0 && report != kFirstOther) {
      report = ::dup3(report, kFirstOther, O_CLOEXEC);
      if (report < 0) error = errno;
    }
    if (error == 0) {
      ::closefrom(kFirstOther + 1);
      ::execve(program.c_str(), arguments.data(), environment);
      error = errno;
    }
    (void)!::write(report < 0 ? report_write.get() : report, &error, sizeof error);
    ::_exit(127);
  }
  // The middle process ends as soon as it has started the child, which is then no child of ours:
  // once the middle is reaped, nothing is left to wait for.
  OwnedChild middle(middle_pid);
  report_write.reset();
  if (auto waited = middle.wait(); !waited) return std::unexpected(waited.error());
  int child_error = 0;
  ssize_t n = 0;
  do {
    n = ::read(report_read.get(), &child_error, sizeof child_error);
  } while (n < 0 && errno == EINTR);
  if (n == static_cast<ssize_t>(sizeof child_error)) {
    return std::unexpected(os_error_text(child_error));
  }
  return {};
}

OwnedChild::OwnedChild(OwnedChild&& other) noexcept : pid_(std::exchange(other.pid_, -1)) {}

OwnedChild::~OwnedChild() {
  if (pid_ > 0) {
    kill();
    (void)wait();
  }
}

void OwnedChild::kill() const {
  if (::kill(-pid_, SIGKILL) != 0 && errno == ESRCH) (void)::kill(pid_, SIGKILL);
}

std::expected<int, std::string> OwnedChild::wait() {
  const pid_t pid = std::exchange(pid_, -1);
  int status = 0;
  pid_t result;
  do {
    result = ::waitpid(pid, &status, 0);
  } while (result < 0 && errno == EINTR);
  if (result < 0) return std::unexpected(os_error_text(errno));
  return status;
}

}  // namespace quorvane::platform
