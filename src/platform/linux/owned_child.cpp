#include "platform/linux/owned_child.h"

#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <utility>

#include "base/os_error.h"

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

}  // namespace

std::expected<OwnedChild, std::string> OwnedChild::spawn(const std::string& program,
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

  char* argv[] = {const_cast<char*>(program.c_str()), nullptr};
  pid_t pid = -1;
  // glibc reports a failed exec of the child here, as the error of the spawn itself.
  rc = ::posix_spawn(&pid, program.c_str(), actions.get(), attributes.get(), argv, environ);
  if (rc != 0) return std::unexpected(os_error_text(rc));
  return OwnedChild(pid);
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
