#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace quorvane {

inline constexpr char32_t kReplacementCharacter = U'\uFFFD';

// One character read from encoded text.
struct DecodedCharacter {
  char32_t code_point;  // kReplacementCharacter where `valid` is false
  std::size_t length;   // code units taken, at least one
  bool valid;

  bool operator==(const DecodedCharacter&) const = default;
};

// The character that starts at byte `at`, which must be inside `text`. Where the bytes there are
// not well-formed UTF-8 (an overlong form, a surrogate, a value above U+10FFFF, a sequence cut
// short, a byte that starts nothing), the result is invalid and takes the longest start of a
// well-formed sequence found there, or the one byte: each such piece is one U+FFFD.
[[nodiscard]] DecodedCharacter decode_utf8_at(std::string_view text, std::size_t at);
// The character that starts at unit `at`, which must be inside `text`: a surrogate pair, or one
// unit. A surrogate that is not part of a pair is one invalid U+FFFD.
[[nodiscard]] DecodedCharacter decode_utf16_at(std::u16string_view text, std::size_t at);

[[nodiscard]] constexpr bool is_high_surrogate(char32_t unit) {
  return unit >= 0xD800 && unit <= 0xDBFF;
}
[[nodiscard]] constexpr bool is_low_surrogate(char32_t unit) {
  return unit >= 0xDC00 && unit <= 0xDFFF;
}
// The code point that a high and a low surrogate stand for together.
[[nodiscard]] constexpr char32_t code_point_from_surrogates(char32_t high, char32_t low) {
  return 0x10000 + ((high - 0xD800) << 10U) + (low - 0xDC00);
}

namespace utf_detail {
template <typename Text, typename Use>
void for_each_character(Text text, DecodedCharacter (*decode)(Text, std::size_t), Use& use) {
  for (std::size_t at = 0; at < text.size();) {
    const DecodedCharacter c = decode(text, at);
    use(c, at);
    at += c.length;
  }
}
}  // namespace utf_detail

// Calls `use(character, at)` with each character of the text in order and the position where it
// starts; the pieces that are not valid come one by one, as decode_utf8_at (decode_utf16_at)
// delimits them.
template <typename Use>
void for_each_character(std::string_view text, Use use) {
  utf_detail::for_each_character(text, decode_utf8_at, use);
}
template <typename Use>
void for_each_character(std::u16string_view text, Use use) {
  utf_detail::for_each_character(text, decode_utf16_at, use);
}

[[nodiscard]] bool is_valid_utf8(std::string_view text);
// True when every surrogate is part of a pair.
[[nodiscard]] bool is_valid_utf16(std::u16string_view text);

// Appends the UTF-8 bytes of one code point (up to U+10FFFF; surrogates are the caller's concern).
void append_utf8(std::string& out, char32_t code_point);

// The conversions write U+FFFD for each piece that is not valid: in UTF-8 as decode_utf8_at
// delimits it, in UTF-16 each unpaired surrogate. Valid text comes out unchanged.
[[nodiscard]] std::string utf8_lossy(std::string_view bytes);
[[nodiscard]] std::u16string utf16_from_utf8_lossy(std::string_view text);
[[nodiscard]] std::string utf8_from_utf16_lossy(std::u16string_view text);

}  // namespace quorvane
