/*
 * Decodes UTF-8 and UTF-16 one character at a time and converts between them. The two decoders
 * feed for_each_character, on which all validation and conversion here is built. Validity is every
 * piece's flag taken together. The lossy conversions re-encode each decoded code point, with
 * U+FFFD standing in for each invalid piece.
 */
#include "base/utf8_utf16.h"

#include <cstdint>

namespace quorvane {
namespace {

// The result for a single unit that starts nothing: U+FFFD, one unit, not valid.
constexpr DecodedCharacter kInvalidUnit{kReplacementCharacter, 1, false};

// Code points above U+FFFF become a surrogate pair: U+1F600 minus 0x10000 is 0xF600, giving 0xD83D
// and 0xDE00.
void append_utf16(std::u16string& out, char32_t code_point) {
  if (code_point < 0x10000) {
    out += static_cast<char16_t>(code_point);
    return;
  }
  out += static_cast<char16_t>(0xD800 + ((code_point - 0x10000) >> 10U));
  out += static_cast<char16_t>(0xDC00 + ((code_point - 0x10000) & 0x3FFU));
}

template <typename Unit>
bool all_valid(std::basic_string_view<Unit> text) {
  bool valid = true;
  // Keeps walking after the first invalid piece; the result only records whether any was seen.
  for_each_character(text, [&](const DecodedCharacter& c, std::size_t) { valid = valid && c.valid; });
  return valid;
}

// The text's characters, each written by `append`: invalid ones as U+FFFD.
template <typename Out, typename Unit>
Out transcode(std::basic_string_view<Unit> text, void (*append)(Out&, char32_t)) {
  Out out;
  out.reserve(text.size());
  // Invalid pieces already carry U+FFFD as their code point, so append writes the replacement
  // without a separate branch.
  for_each_character(text,
                     [&](const DecodedCharacter& c, std::size_t) { append(out, c.code_point); });
  return out;
}

}  // namespace

DecodedCharacter decode_utf16_at(std::u16string_view text, std::size_t at) {
  const char32_t unit = text[at];
  // A unit outside the surrogate range is its own code point. A high surrogate needs a low one
  // right after it, so a lone low surrogate, or a high one at the end, is invalid.
  if (!is_high_surrogate(unit) && !is_low_surrogate(unit)) return {unit, 1, true};
  if (is_high_surrogate(unit) && at + 1 < text.size() && is_low_surrogate(text[at + 1])) {
    return {code_point_from_surrogates(unit, text[at + 1]), 2, true};
  }
  return kInvalidUnit;
}

DecodedCharacter decode_utf8_at(std::string_view text, std::size_t at) {
  const auto byte = [&](std::size_t i) { return static_cast<std::uint8_t>(text[i]); };
  const std::uint8_t lead = byte(at);
  if (lead < 0x80) return {lead, 1, true};
  // The second byte's range is what rules out overlong forms, surrogates and values above
  // U+10FFFF; the later bytes are plain continuation bytes.
  std::size_t length = 0;
  char32_t value = 0;
  std::uint8_t second_low = 0x80;
  std::uint8_t second_high = 0xBF;
  if (lead >= 0xC2 && lead <= 0xDF) {
    length = 2;
    // Each lead keeps only its payload bits: 5 for two bytes, 4 for three, 3 for four.
    value = lead & 0x1FU;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    length = 3;
    value = lead & 0x0FU;
    if (lead == 0xE0) second_low = 0xA0;
    if (lead == 0xED) second_high = 0x9F;
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    length = 4;
    value = lead & 0x07U;
    if (lead == 0xF0) second_low = 0x90;
    if (lead == 0xF4) second_high = 0x8F;
  } else {
    return kInvalidUnit;
  }
  std::size_t taken = 1;
  // Also stops at the end of the text, so a sequence cut short there is invalid and spans only the
  // bytes it had.
  while (taken < length && at + taken < text.size()) {
    const std::uint8_t next = byte(at + taken);
    const std::uint8_t low = taken == 1 ? second_low : 0x80;
    const std::uint8_t high = taken == 1 ? second_high : 0xBF;
    if (next < low || next > high) break;
    // Each continuation adds six bits: C3 A9 gives (0x03 << 6) | 0x29 = 0xE9.
    value = (value << 6U) | (next & 0x3FU);
    ++taken;
  }
  // taken counts the lead and the accepted continuations, so the invalid piece spans exactly
  // those, and the byte that broke the sequence starts the next piece.
  if (taken < length) return {kReplacementCharacter, taken, false};
  return {value, length, true};
}

bool is_valid_utf8(std::string_view text) { return all_valid(text); }

bool is_valid_utf16(std::u16string_view text) { return all_valid(text); }

// The range picks 1 to 4 bytes: U+00E9 is below 0x800, so it becomes the two bytes C3 A9.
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

std::string utf8_lossy(std::string_view bytes) {
  std::string out;
  out.reserve(bytes.size());
  for_each_character(bytes, [&](const DecodedCharacter& c, std::size_t at) {
    if (c.valid) {
      // Valid pieces are copied byte for byte rather than re-encoded.
      out.append(bytes.substr(at, c.length));
    } else {
      append_utf8(out, kReplacementCharacter);
    }
  });
  return out;
}

std::u16string utf16_from_utf8_lossy(std::string_view text) {
  return transcode<std::u16string>(text, append_utf16);
}

std::string utf8_from_utf16_lossy(std::u16string_view text) {
  return transcode<std::string>(text, append_utf8);
}

}  // namespace quorvane
