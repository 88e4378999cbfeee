/*
 * Prepares the process's standard streams on Linux: it stops writes to a closed pipe from killing
 * the process and plugs missing descriptors with the null device. It also exposes standard input
 * and output as one byte stream and collects the arguments, rejecting any argument that is not
 * UTF-8.
 */
#include "platform/standard_streams.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>

#include "base/linux/unique_fd.h"
#include "base/utf8_utf16.h"
#include "platform/linux/descriptor_stream.h"

namespace quorvane::platform {

// With SIGPIPE ignored, a write to a pipe with no reader returns EPIPE instead of ending the
// process.
void use_raw_standard_streams() { std::signal(SIGPIPE, SIG_IGN); }

std::unique_ptr<ByteStream> standard_byte_stream() {
  return descriptor_stream(STDIN_FILENO, STDOUT_FILENO);
}

void hold_missing_standard_streams() {
  for (const int fd : {STDIN_FILENO, STDOUT_FILENO}) {
    // F_GETFD fails with EBADF only when nothing is open on that descriptor number.
    if (::fcntl(fd, F_GETFD) < 0 && errno == EBADF) {
      // Kept where it is when the open took the missing descriptor's place itself.
      UniqueFd null_fd(::open("/dev/null", O_RDWR));
      // open takes the lowest free number, so with descriptor 0 closed it returns 0 itself, and
      // releasing keeps that descriptor open when null_fd is destroyed.
      if (null_fd.get() == fd) (void)null_fd.release();
      if (null_fd.valid()) ::dup2(null_fd.get(), fd);
    }
  }
}

std::optional<std::vector<std::string>> program_arguments(int argc, char** argv) {
  std::vector<std::string> arguments;
  arguments.reserve(static_cast<std::size_t>(argc));
  for (int i = 0; i < argc; ++i) {
    std::string argument(argv[i]);
    // A single invalid argument rejects the whole list; the path in argv[0] is checked like the
    // rest.
    if (!is_valid_utf8(argument)) return std::nullopt;
    arguments.push_back(std::move(argument));
  }
  return arguments;
}

}  // namespace quorvane::platform
