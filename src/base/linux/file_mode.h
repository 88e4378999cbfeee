#pragma once

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

namespace quorvane {

// Whether a file of the program's with `status` needs `mode` (permission bits) set: it has
// another, whatever the umask made of it or an older version left, and it belongs to this user.
// Another user's file is left alone: only they, or root, could change it, and root has no business
// changing a user's files.
[[nodiscard]] inline bool needs_mode(const struct stat& status, mode_t mode) {
  return (status.st_mode & 07777) != mode && status.st_uid == ::geteuid();
}

// Gives the open file exactly `mode` when needs_mode() says so. 0, or the errno of the failure.
[[nodiscard]] inline int ensure_file_mode(int fd, mode_t mode) {
  struct stat status {};
  if (::fstat(fd, &status) != 0) return errno;
  if (!needs_mode(status, mode)) return 0;
  return ::fchmod(fd, mode) == 0 ? 0 : errno;
}

}  // namespace quorvane
