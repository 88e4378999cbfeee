#pragma once

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <optional>

namespace quorvane {

// The mode (permission bits) that a file or folder of the program's with `status` is to be given,
// or none when it keeps the one it has. One that the program has just created gets exactly
// `created_mode`, whatever the umask made of it. An existing one loses what it grants group and
// others, as an older version left it, and keeps what its owner chose for themselves. Another
// user's is left alone: only they, or root, could change it, and root has no business changing a
// user's files.
[[nodiscard]] inline std::optional<mode_t> private_mode(const struct stat& status, bool created,
                                                        mode_t created_mode) {
  if (status.st_uid != ::geteuid()) return std::nullopt;
  const mode_t current = status.st_mode & 07777;
  const mode_t wanted = created ? created_mode : current & ~mode_t{077};
  if (wanted == current) return std::nullopt;
  return wanted;
}

// Gives the open file the mode private_mode() names. 0, or the errno of the failure.
[[nodiscard]] inline int make_private(int fd, bool created, mode_t created_mode) {
  struct stat status {};
  if (::fstat(fd, &status) != 0) return errno;
  const std::optional<mode_t> mode = private_mode(status, created, created_mode);
  if (!mode) return 0;
  return ::fchmod(fd, *mode) == 0 ? 0 : errno;
}

}  // namespace quorvane
