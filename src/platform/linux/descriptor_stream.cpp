/*
 * Wraps two descriptors as a ByteStream: reads come from one and writes go to the other, and
 * neither is closed. A non-blocking descriptor that answers EAGAIN is waited on with poll, then
 * the call is retried. Interrupted calls are retried too, and a descriptor that is not open reads
 * as end of input and takes writes without error.
 */
#include "platform/linux/descriptor_stream.h"

#include <poll.h>
#include <unistd.h>

#include <cerrno>

#include "base/linux/write_all.h"
#include "base/os_error.h"

namespace quorvane::platform {
namespace {

// Waits until `fd` can be read, or written when `for_writing`. The browser may hand over a
// non-blocking pipe, which answers "try again" while the next request is still on its way.
std::expected<void, std::string> wait_until_ready(int fd, bool for_writing) {
  pollfd ready{fd, static_cast<short>(for_writing ? POLLOUT : POLLIN), 0};
  // A timeout of -1 blocks until the descriptor is ready, with no deadline.
  while (::poll(&ready, 1, -1) < 0) {
    if (errno != EINTR) return std::unexpected(os_error_text(errno));
  }
  return {};
}

class DescriptorStream final : public ByteStream {
 public:
  DescriptorStream(int input_fd, int output_fd) : input_fd_(input_fd), output_fd_(output_fd) {}

  ReadResult read_some(std::span<char> buffer) override {
    while (true) {
      const ssize_t n = ::read(input_fd_, buffer.data(), buffer.size());
      if (n > 0) return static_cast<std::size_t>(n);
      if (n == 0) return EndOfInput{};
      if (errno == EINTR) continue;
      if (errno == EAGAIN) {
        auto ready = wait_until_ready(input_fd_, false);
        if (!ready) return std::unexpected(ready.error());
      } else if (errno == EBADF || errno == EPIPE) {
        return EndOfInput{};
      } else {
        return std::unexpected(last_os_error_text());
      }
    }
  }

  std::expected<void, std::string> write_all(std::string_view bytes) override {
    for (;;) {
      const WriteAllResult result = quorvane::write_all(output_fd_, bytes);
      // Dropping what was already written means a retry after EAGAIN sends only the rest.
      bytes.remove_prefix(result.written);
      if (result.error == 0) return {};
      if (result.error == EAGAIN) {
        if (auto ready = wait_until_ready(output_fd_, true); !ready) return ready;
      } else if (result.error == EBADF) {
        // An output that is not open takes the rest of the bytes without error.
        return {};
      } else {
        return std::unexpected(os_error_text(result.error));
      }
    }
  }

 private:
  int input_fd_;
  int output_fd_;
};

}  // namespace

std::unique_ptr<ByteStream> descriptor_stream(int input_fd, int output_fd) {
  return std::make_unique<DescriptorStream>(input_fd, output_fd);
}

}  // namespace quorvane::platform
