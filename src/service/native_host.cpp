/*
 * Implements the native messaging loop over a byte stream. Each request is a 4-byte little-endian
 * length followed by that many body bytes, and each is answered with one frame in the same form.
 * run_native_host_loop reads the prefix and body with read_exact, hands the body to a
 * RequestAnswerer and writes the reply with write_native_message, until input ends between frames.
 * run_native_host prepares the standard streams and supplies an answerer that decodes each request
 * and dispatches it with the service environment.
 */
#include "service/native_host.h"

#include <array>
#include <cstdint>
#include <utility>
#include <variant>
#include <vector>

#include "platform/standard_streams.h"
#include "service/request_decoder.h"
#include "service/request_dispatch.h"

namespace quorvane {
namespace {

// A request body may be exactly 1,048,576 bytes, but a reply must stay strictly below that size
// (the >= check below).
constexpr std::uint32_t kRequestLimit = 1'048'576;
constexpr std::size_t kReplyLimit = 1'048'576;

enum class ReadEnd { Complete, EndOfInput };

// Reads exactly `buffer.size()` bytes, collecting short reads.
std::expected<ReadEnd, std::string> read_exact(platform::ByteStream& stream,
                                               std::span<char> buffer) {
  std::size_t got = 0;
  while (got < buffer.size()) {
    auto read = stream.read_some(buffer.subspan(got));
    if (!read) return std::unexpected(std::move(read.error()));
    // EndOfInput is returned however many bytes were already gathered; the caller decides whether
    // that is a clean end or a broken body.
    if (std::holds_alternative<platform::EndOfInput>(*read)) return ReadEnd::EndOfInput;
    got += std::get<std::size_t>(*read);
  }
  return ReadEnd::Complete;
}

}  // namespace

std::expected<void, std::string> write_native_message(platform::ByteStream& stream,
                                                      const ServiceResponse& response) {
  std::string body = serialize_response(response);
  // An oversized reply is replaced by a short error reply, so no frame reaches the limit; the
  // message names the saved logo as the cause.
  if (body.size() >= kReplyLimit) {
    body = serialize_response(error_response(
        "RESPONSE_TOO_LARGE",
        "Saved settings are too large. Remove the old logo in the print helper and upload it "
        "again in the extension."));
  }
  // Example: a 300-byte body gives the prefix bytes 0x2C, 0x01, 0x00, 0x00, low byte first.
  const auto length = static_cast<std::uint32_t>(body.size());
  const std::array<char, 4> prefix = {
      static_cast<char>(length & 0xFF), static_cast<char>((length >> 8) & 0xFF),
      static_cast<char>((length >> 16) & 0xFF), static_cast<char>((length >> 24) & 0xFF)};
  // Nothing is buffered on the way, so a written frame is already flushed.
  if (auto written = stream.write_all(std::string_view(prefix.data(), prefix.size())); !written) {
    return written;
  }
  return stream.write_all(body);
}

std::expected<void, std::string> run_native_host_loop(platform::ByteStream& stream,
                                                      const RequestAnswerer& answer) {
  while (true) {
    std::array<char, 4> prefix{};
    auto prefix_read = read_exact(stream, prefix);
    if (!prefix_read) {
      return std::unexpected(prefix_read.error());
    }
    if (*prefix_read == ReadEnd::EndOfInput) {
      return {};
    }
    // Casting through unsigned char keeps bytes above 0x7F from sign-extending into the high bits
    // when the length is reassembled.
    const std::uint32_t length = static_cast<std::uint32_t>(static_cast<unsigned char>(prefix[0])) |
                                 static_cast<std::uint32_t>(static_cast<unsigned char>(prefix[1])) << 8 |
                                 static_cast<std::uint32_t>(static_cast<unsigned char>(prefix[2])) << 16 |
                                 static_cast<std::uint32_t>(static_cast<unsigned char>(prefix[3])) << 24;
    // An empty or oversized length gets one error reply, and the loop then ends without reading
    // the announced body; the write's result becomes the loop's result.
    if (length == 0 || length > kRequestLimit) {
      return write_native_message(stream,
                                  error_response("INVALID_MESSAGE", "Native message length is invalid"));
    }
    std::vector<char> body(length);
    auto body_read = read_exact(stream, body);
    if (!body_read) {
      return std::unexpected(body_read.error());
    }
    if (*body_read == ReadEnd::EndOfInput) {
      // Input ending inside a body is an error, unlike input ending before a prefix.
      return std::unexpected(std::string("failed to fill whole buffer"));
    }
    const ServiceResponse reply = answer(body);
    // Releases the body before the reply is written, so up to a megabyte is not held during the
    // write.
    body = {};
    if (auto written = write_native_message(stream, reply); !written) {
      return written;
    }
  }
}

std::expected<void, std::string> run_native_host(const StoreLocation& store,
                                                 const PrintPlatform& print_platform,
                                                 const SetupWindowOpener& open_setup_window) {
  // A browser that closes the reply pipe must end the loop with an error, not kill the process.
  platform::use_raw_standard_streams();
  platform::hold_missing_standard_streams();
  const ServiceEnvironment environment{store, print_platform, open_setup_window};
  const auto stream = platform::standard_byte_stream();
  // The answerer captures `environment` by reference, which holds because it runs only inside this
  // call.
  return run_native_host_loop(*stream, [&](std::span<const char> body) {
    auto request = parse_native_request(body);
    if (!request) {
      // An undecodable body gets an INVALID_MESSAGE reply, and the loop goes on to the next frame.
      return error_response("INVALID_MESSAGE", request.error().text());
    }
    return handle_request(std::move(*request), environment);
  });
}

}  // namespace quorvane
