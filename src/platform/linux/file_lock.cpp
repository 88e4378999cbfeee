#include "platform/file_lock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <utility>

#include "base/linux/file_mode.h"
#include "base/linux/unique_fd.h"
#include "base/os_error.h"

namespace quorvane::platform {

FileLock::FileLock(FileLock&& other) noexcept : fd_(std::exchange(other.fd_, -1)) {}

FileLock& FileLock::operator=(FileLock&& other) noexcept {
  if (this != &other) {
    const UniqueFd previous(static_cast<int>(fd_));
    fd_ = std::exchange(other.fd_, -1);
  }
  return *this;
}

// The portable header holds the descriptor as a number; closing it is left to UniqueFd.
FileLock::~FileLock() { UniqueFd(static_cast<int>(fd_)).reset(); }

std::expected<FileLock, std::string> FileLock::acquire(const std::filesystem::path& path) {
  // Only its owner may open the file: anyone who can open it can hold the lock for as long as
  // they like. A new file is 0600 whatever the umask; one that an older version left readable to
  // others is tightened here.
  UniqueFd fd;
  bool created = false;
  for (;;) {
    fd = UniqueFd(::open(path.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600));
    if (fd.valid()) {
      created = true;
      break;
    }
    if (errno != EEXIST) return std::unexpected(os_error_text(errno));
    fd = UniqueFd(::open(path.c_str(), O_RDWR | O_NOFOLLOW | O_CLOEXEC));
    if (fd.valid()) break;
    // Gone between the two opens: it is made again.
    if (errno != ENOENT) return std::unexpected(os_error_text(errno));
  }
  if (const int error = make_private(fd.get(), created, 0600); error != 0) {
    return std::unexpected(os_error_text(error));
  }
  while (::flock(fd.get(), LOCK_EX) != 0) {
    if (errno != EINTR) {
      return std::unexpected(os_error_text(errno));
    }
  }
  return FileLock(fd.release());
}

}  // namespace quorvane::platform
