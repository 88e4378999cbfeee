#include "service/native_host.h"

#include <fcntl.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstdint>
#include <vector>

#include "base/os_error.h"
#include "platform/standard_streams.h"
#include "service/request_decoder.h"
#include "service/request_dispatch.h"

namespace quorvane {
namespace {

constexpr std::uint32_t kRequestLimit = 1'048'576;
constexpr std::size_t kReplyLimit = 1'048'576;

enum class ReadEnd { Complete, EndOfInput };

// Reads exactly `buffer.size()` bytes, collecting short reads and retrying interrupted ones. A
// missing input handle counts as the end of input.
std::expected<ReadEnd, std::string> read_exact(int fd, std::span<char> buffer, std::size_t& got) {
  got = 0;
  while (got < buffer.size()) {
    const ssize_t n = ::read(fd, buffer.data() + got, buffer.size() - got);
    if (n > 0) {
      got += static_cast<std::size_t>(n);
    } else if (n == 0) {
      return ReadEnd::EndOfInput;
    } else if (errno == EINTR) {
      continue;
    } else if (errno == EAGAIN) {
      if (auto ready = platform::wait_until_stream_ready(fd, false); !ready) return std::unexpected(ready.error());
    } else if (errno == EBADF || errno == EPIPE) {
      return ReadEnd::EndOfInput;
    } else {
      return std::unexpected(last_os_error_text());
    }
  }
  return ReadEnd::Complete;
}

// Writes every byte, retrying interrupted and partial writes. With no output handle the bytes
// are dropped silently, as if written.
std::expected<void, std::string> write_all(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t n = ::write(fd, bytes.data(), bytes.size());
    if (n > 0) {
      bytes.remove_prefix(static_cast<std::size_t>(n));
    } else if (n == 0) {
      return std::unexpected(os_error_text(EIO));
    } else if (errno == EINTR) {
      continue;
    } else if (errno == EAGAIN) {
      if (auto ready = platform::wait_until_stream_ready(fd, true); !ready) return ready;
    } else if (errno == EBADF) {
      return {};
    } else {
      return std::unexpected(last_os_error_text());
    }
  }
  return {};
}

}  // namespace

std::expected<void, std::string> write_native_message(int output_fd,
                                                      const ServiceResponse& response) {
  std::string body = serialize_response(response);
  if (body.size() >= kReplyLimit) {
    body = serialize_response(error_response(
        "RESPONSE_TOO_LARGE",
        "Saved settings are too large. Remove the old logo in the print helper and upload it "
        "again in the extension."));
  }
  const auto length = static_cast<std::uint32_t>(body.size());
  const std::array<char, 4> prefix = {
      static_cast<char>(length & 0xFF), static_cast<char>((length >> 8) & 0xFF),
      static_cast<char>((length >> 16) & 0xFF), static_cast<char>((length >> 24) & 0xFF)};
  // Writes go straight to the descriptor, so a written frame is already flushed.
  if (auto written = write_all(output_fd, std::string_view(prefix.data(), prefix.size())); !written) {
    return written;
  }
  return write_all(output_fd, body);
}

std::expected<void, std::string> run_native_host_loop(int input_fd, int output_fd,
                                                      const RequestAnswerer& answer) {
  while (true) {
    std::array<char, 4> prefix{};
    std::size_t got = 0;
    auto prefix_read = read_exact(input_fd, prefix, got);
    if (!prefix_read) {
      return std::unexpected(prefix_read.error());
    }
    if (*prefix_read == ReadEnd::EndOfInput) {
      return {};
    }
    const std::uint32_t length = static_cast<std::uint32_t>(static_cast<unsigned char>(prefix[0])) |
                                 static_cast<std::uint32_t>(static_cast<unsigned char>(prefix[1])) << 8 |
                                 static_cast<std::uint32_t>(static_cast<unsigned char>(prefix[2])) << 16 |
                                 static_cast<std::uint32_t>(static_cast<unsigned char>(prefix[3])) << 24;
    if (length == 0 || length > kRequestLimit) {
      return write_native_message(output_fd,
                                  error_response("INVALID_MESSAGE", "Native message length is invalid"));
    }
    std::vector<char> body(length);
    auto body_read = read_exact(input_fd, body, got);
    if (!body_read) {
      return std::unexpected(body_read.error());
    }
    if (*body_read == ReadEnd::EndOfInput) {
      return std::unexpected(std::string("failed to fill whole buffer"));
    }
    const ServiceResponse reply = answer(body);
    body = {};
    if (auto written = write_native_message(output_fd, reply); !written) {
      return written;
    }
  }
}

std::expected<void, std::string> run_native_host(const StoreLocation& store,
                                                 const SetupWindowOpener& open_setup_window) {
  // A browser that closes the reply pipe must end the loop with an error, not kill the process.
  platform::use_raw_standard_streams();
  platform::hold_missing_standard_streams();
  const SystemPrintPlatform system_platform;
  const ServiceEnvironment environment{store, system_platform.get(), open_setup_window};
  return run_native_host_loop(STDIN_FILENO, STDOUT_FILENO, [&](std::span<const char> body) {
    auto request = parse_native_request(body);
    if (!request) {
      return error_response("INVALID_MESSAGE", request.error().text());
    }
    return handle_request(std::move(*request), environment);
  });
}

}  // namespace quorvane
