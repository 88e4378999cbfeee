#pragma once

#include <cstddef>
#include <expected>
#include <span>
#include <string>
#include <string_view>
#include <variant>

namespace quorvane::platform {

// The input has ended: its writer closed it, or there never was one.
struct EndOfInput {
  friend bool operator==(EndOfInput, EndOfInput) = default;
};

// What one read gave: the number of bytes placed at the start of the buffer (at least one), or
// the end of the input. Fails with the system's error text.
using ReadResult = std::expected<std::variant<std::size_t, EndOfInput>, std::string>;

// A two-way byte stream, such as the conversation with the browser on standard input and output.
class ByteStream {
 public:
  virtual ~ByteStream() = default;

  // Waits until some input is there and reads up to `buffer.size()` bytes of it (`buffer` is not
  // empty). A missing input, or one whose writer has gone, has ended.
  [[nodiscard]] virtual ReadResult read_some(std::span<char> buffer) = 0;

  // Writes every byte, or fails with the system's error text. With no output at all the bytes
  // are dropped, as if written.
  [[nodiscard]] virtual std::expected<void, std::string> write_all(std::string_view bytes) = 0;
};

}  // namespace quorvane::platform
