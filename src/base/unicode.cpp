#include "base/unicode.h"

#include <algorithm>
#include <cstdint>
#include <optional>

#include "base/unicode_case_table.h"
#include "base/utf8_utf16.h"

namespace quorvane {
namespace {

// Decodes the last character of text, if it is valid UTF-8.
std::optional<DecodedCharacter> decode_last(std::string_view text) {
  const std::size_t end = text.size();
  for (std::size_t length = 1; length <= 4 && length <= end; ++length) {
    const std::size_t at = end - length;
    if ((static_cast<std::uint8_t>(text[at]) & 0xC0U) == 0x80U) {
      continue;
    }
    const DecodedCharacter decoded = decode_utf8_at(text, at);
    if (decoded.valid && decoded.length == length) {
      return decoded;
    }
    return std::nullopt;
  }
  return std::nullopt;
}

bool is_white_space(std::uint32_t c) {
  return (c >= 0x09 && c <= 0x0D) || c == 0x20 || c == 0x85 || c == 0xA0 || c == 0x1680 ||
         (c >= 0x2000 && c <= 0x200A) || c == 0x2028 || c == 0x2029 || c == 0x202F ||
         c == 0x205F || c == 0x3000;
}

void append_upper(std::string& out, std::uint32_t c) {
  using namespace unicode_detail;
  const UpperSpecial* specials_end = kUpperSpecials + kUpperSpecialCount;
  const UpperSpecial* special = std::lower_bound(
      kUpperSpecials, specials_end, c,
      [](const UpperSpecial& entry, std::uint32_t value) { return entry.code_point < value; });
  if (special != specials_end && special->code_point == c) {
    out += special->upper;
    return;
  }
  const UpperRun* runs_end = kUpperRuns + kUpperRunCount;
  const UpperRun* run = std::upper_bound(
      kUpperRuns, runs_end, c,
      [](std::uint32_t value, const UpperRun& entry) { return value < entry.first; });
  if (run != kUpperRuns) {
    --run;
    if (c <= run->last && (c - run->first) % run->stride == 0) {
      append_utf8(out, static_cast<std::uint32_t>(static_cast<std::int64_t>(c) + run->delta));
      return;
    }
  }
  append_utf8(out, c);
}

}  // namespace

std::string_view trim_white_space(std::string_view text) {
  while (!text.empty()) {
    const DecodedCharacter first = decode_utf8_at(text, 0);
    if (!first.valid || !is_white_space(first.code_point)) {
      break;
    }
    text.remove_prefix(first.length);
  }
  while (!text.empty()) {
    const auto last = decode_last(text);
    if (!last || !is_white_space(last->code_point)) {
      break;
    }
    text.remove_suffix(last->length);
  }
  return text;
}

std::string to_upper_full(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  std::size_t at = 0;
  while (at < text.size()) {
    const DecodedCharacter decoded = decode_utf8_at(text, at);
    if (decoded.valid) {
      append_upper(out, decoded.code_point);
    } else {
      // Not UTF-8: the bytes are kept as they are.
      out.append(text.substr(at, decoded.length));
    }
    at += decoded.length;
  }
  return out;
}

}  // namespace quorvane
