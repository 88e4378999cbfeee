#include "platform/standard_streams.h"

#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>

#include "base/os_error.h"
#include "base/unicode.h"

namespace quorvane::platform {

void use_raw_standard_streams() { std::signal(SIGPIPE, SIG_IGN); }

std::expected<void, std::string> wait_until_stream_ready(int fd, bool for_writing) {
  pollfd ready{fd, static_cast<short>(for_writing ? POLLOUT : POLLIN), 0};
  while (::poll(&ready, 1, -1) < 0) {
    if (errno != EINTR) return std::unexpected(os_error_text(errno));
  }
  return {};
}

void hold_missing_standard_streams() {
  for (const int fd : {STDIN_FILENO, STDOUT_FILENO}) {
    if (::fcntl(fd, F_GETFD) < 0 && errno == EBADF) {
      const int null_fd = ::open("/dev/null", O_RDWR);
      if (null_fd >= 0 && null_fd != fd) {
        ::dup2(null_fd, fd);
        ::close(null_fd);
      }
    }
  }
}

std::optional<std::vector<std::string>> program_arguments(int argc, char** argv) {
  std::vector<std::string> arguments;
  arguments.reserve(static_cast<std::size_t>(argc));
  for (int i = 0; i < argc; ++i) {
    std::string argument(argv[i]);
    if (!is_valid_utf8(argument)) return std::nullopt;
    arguments.push_back(std::move(argument));
  }
  return arguments;
}

}  // namespace quorvane::platform
