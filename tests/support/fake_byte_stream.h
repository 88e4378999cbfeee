#pragma once

#include <algorithm>
#include <cstddef>
#include <limits>
#include <optional>
#include <string>

#include "platform/byte_stream.h"

namespace quorvane::testing {

// A conversation held in memory. Reads hand out `input` at most `read_size` bytes at a time,
// then end the input, or fail with `read_failure` when one is set. Writes collect in `output`
// until it holds `write_limit` bytes; a write beyond that keeps what fits and fails with
// `write_failure`.
struct FakeByteStream final : platform::ByteStream {
  explicit FakeByteStream(std::string input) : input(std::move(input)) {}

  platform::ReadResult read_some(std::span<char> buffer) override {
    ++reads;
    if (consumed == input.size()) {
      if (read_failure) return std::unexpected(*read_failure);
      return platform::EndOfInput{};
    }
    const std::size_t size = std::min({buffer.size(), read_size, input.size() - consumed});
    std::copy_n(input.data() + consumed, size, buffer.data());
    consumed += size;
    return size;
  }

  std::expected<void, std::string> write_all(std::string_view bytes) override {
    const std::size_t room = write_limit - std::min(write_limit, output.size());
    output.append(bytes.substr(0, room));
    if (bytes.size() > room) return std::unexpected(write_failure);
    return {};
  }

  std::string input;
  std::size_t read_size = std::numeric_limits<std::size_t>::max();
  std::optional<std::string> read_failure;
  std::string output;
  std::size_t write_limit = std::numeric_limits<std::size_t>::max();
  std::string write_failure = "Broken pipe (os error 32)";
  // How much of `input` has been read, and in how many reads.
  std::size_t consumed = 0;
  std::size_t reads = 0;
};

}  // namespace quorvane::testing
