/*
 * Writes until every byte is out, retrying interrupted calls and resuming after short writes. It
 * counts the bytes written, so the caller learns how many went out before an error.
 */
#include "base/linux/write_all.h"

#include <unistd.h>

#include <cerrno>

namespace quorvane {

WriteAllResult write_all(int fd, std::string_view bytes) {
  WriteAllResult result;
  while (result.written < bytes.size()) {
    const std::string_view rest = bytes.substr(result.written);
    const ssize_t n = ::write(fd, rest.data(), rest.size());
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      result.error = errno;
      break;
    }
    if (n == 0) {
      result.error = EIO;
      break;
    }
    result.written += static_cast<std::size_t>(n);
  }
  return result;
}

}  // namespace quorvane
