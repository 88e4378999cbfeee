#include "base/unicode.h"

#include <algorithm>
#include <cstdint>
#include <optional>

#include "base/unicode_case_table.h"

namespace quorvane {
namespace {

struct Decoded {
  std::uint32_t code_point;
  std::size_t length;
};

// Strict UTF-8: no overlong forms, no surrogates, nothing above U+10FFFF.
std::optional<Decoded> decode_at(std::string_view text, std::size_t at) {
  const auto byte = [&](std::size_t i) { return static_cast<std::uint8_t>(text[i]); };
  const std::uint8_t lead = byte(at);
  if (lead < 0x80) {
    return Decoded{lead, 1};
  }
  std::size_t length = 0;
  std::uint32_t value = 0;
  std::uint32_t minimum = 0;
  if (lead >= 0xC2 && lead <= 0xDF) {
    length = 2;
    value = lead & 0x1FU;
    minimum = 0x80;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    length = 3;
    value = lead & 0x0FU;
    minimum = 0x800;
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    length = 4;
    value = lead & 0x07U;
    minimum = 0x10000;
  } else {
    return std::nullopt;
  }
  if (text.size() - at < length) {
    return std::nullopt;
  }
  for (std::size_t i = 1; i < length; ++i) {
    const std::uint8_t next = byte(at + i);
    if ((next & 0xC0U) != 0x80U) {
      return std::nullopt;
    }
    value = (value << 6U) | (next & 0x3FU);
  }
  if (value < minimum || value > 0x10FFFF || (value >= 0xD800 && value <= 0xDFFF)) {
    return std::nullopt;
  }
  return Decoded{value, length};
}

// Decodes the last character of text, if it is valid UTF-8.
std::optional<Decoded> decode_last(std::string_view text) {
  const std::size_t end = text.size();
  for (std::size_t length = 1; length <= 4 && length <= end; ++length) {
    const std::size_t at = end - length;
    if ((static_cast<std::uint8_t>(text[at]) & 0xC0U) == 0x80U) {
      continue;
    }
    const auto decoded = decode_at(text, at);
    if (decoded && decoded->length == length) {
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
    const auto first = decode_at(text, 0);
    if (!first || !is_white_space(first->code_point)) {
      break;
    }
    text.remove_prefix(first->length);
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
    const auto decoded = decode_at(text, at);
    if (!decoded) {
      // Not UTF-8: the byte is kept as it is.
      out += text[at];
      ++at;
      continue;
    }
    append_upper(out, decoded->code_point);
    at += decoded->length;
  }
  return out;
}

bool is_valid_utf8(std::string_view text) {
  std::size_t at = 0;
  while (at < text.size()) {
    const auto decoded = decode_at(text, at);
    if (!decoded) {
      return false;
    }
    at += decoded->length;
  }
  return true;
}

void append_utf8(std::string& out, char32_t code_point) {
  const auto c = static_cast<std::uint32_t>(code_point);
  if (c < 0x80) {
    out += static_cast<char>(c);
  } else if (c < 0x800) {
    out += static_cast<char>(0xC0U | (c >> 6U));
    out += static_cast<char>(0x80U | (c & 0x3FU));
  } else if (c < 0x10000) {
    out += static_cast<char>(0xE0U | (c >> 12U));
    out += static_cast<char>(0x80U | ((c >> 6U) & 0x3FU));
    out += static_cast<char>(0x80U | (c & 0x3FU));
  } else {
    out += static_cast<char>(0xF0U | (c >> 18U));
    out += static_cast<char>(0x80U | ((c >> 12U) & 0x3FU));
    out += static_cast<char>(0x80U | ((c >> 6U) & 0x3FU));
    out += static_cast<char>(0x80U | (c & 0x3FU));
  }
}

}  // namespace quorvane
