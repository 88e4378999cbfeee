/*
 * Writes bytes over a file in place. The file is opened and truncated, or created with 0644 before
 * the umask when it is missing, and then written to the end.
 */
#include "base/file_io.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

#include "base/os_error.h"

namespace quorvane {

std::expected<void, std::string> write_whole_file(const std::filesystem::path& path,
                                                  std::string_view bytes) {
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  if (fd < 0) {
    return std::unexpected(os_error_text(errno));
  }
  while (!bytes.empty()) {
    const ssize_t n = ::write(fd, bytes.data(), bytes.size());
    // An interrupted write is tried again, and a write of zero bytes counts as EIO.
    if (n < 0 && errno == EINTR) {
      continue;
    }
    if (n <= 0) {
      const int error = n < 0 ? errno : EIO;
      ::close(fd);
      return std::unexpected(os_error_text(error));
    }
    bytes.remove_prefix(static_cast<std::size_t>(n));
  }
  // Close may report a delayed write error, so its failure fails the call.
  if (::close(fd) != 0) {
    return std::unexpected(os_error_text(errno));
  }
  return {};
}

}  // namespace quorvane
