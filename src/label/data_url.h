#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace quorvane {

struct DataUrl {
  // Between "data:" and the first semicolon of the header; may be empty.
  std::string_view media_type;
  bool base64 = false;
  std::string_view payload;
};

// Splits at the first comma; nothing when there is none or the header does not begin "data:".
[[nodiscard]] std::optional<DataUrl> split_data_url(std::string_view text);

// Strict standard-alphabet Base64: canonical padding, zero unused bits, no other bytes.
[[nodiscard]] std::optional<std::vector<std::uint8_t>> decode_base64(std::string_view text);

// "%" with two hexadecimal digits becomes that byte; a "%" followed by two other bytes fails;
// a "%" with fewer than two bytes after it, "+" and every other byte stay as they are.
[[nodiscard]] std::optional<std::vector<std::uint8_t>> percent_decode(std::string_view text);

}  // namespace quorvane
