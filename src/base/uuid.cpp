/*
 * Makes random version-4 UUIDs and converts UUIDs to and from text. Parsing picks the accepted
 * form by the text's length alone and checks any braces or prefix. It then passes 32 or 36
 * characters to parse_digits, which fills the 16 bytes in order. Formatting writes the hyphenated
 * lower-case form.
 */
#include "base/uuid.h"

#include <cstddef>

#include "base/random_bytes.h"

namespace quorvane {
namespace {

// The value of one hexadecimal digit of either case, or -1 for any other character.
int hex_value(char c) {
  if (c >= '0' && c <= '9') {
    return c - '0';
  }
  if (c >= 'a' && c <= 'f') {
    return c - 'a' + 10;
  }
  if (c >= 'A' && c <= 'F') {
    return c - 'A' + 10;
  }
  return -1;
}

// Reads 32 hexadecimal digits, with hyphens where `hyphenated` puts them.
std::optional<Uuid> parse_digits(std::string_view text, bool hyphenated) {
  Uuid uuid;
  std::size_t at = 0;
  for (std::size_t i = 0; i < 16; ++i) {
    // Hyphens come before bytes 4, 6, 8 and 10, which gives the 8-4-4-4-12 groups of digits.
    if (hyphenated && (i == 4 || i == 6 || i == 8 || i == 10)) {
      if (text[at] != '-') {
        return std::nullopt;
      }
      ++at;
    }
    // Indexing stays inside text because parse_uuid passes exactly 32 characters without hyphens
    // and 36 with them.
    const int high = hex_value(text[at]);
    const int low = hex_value(text[at + 1]);
    if (high < 0 || low < 0) {
      return std::nullopt;
    }
    uuid.bytes[i] = static_cast<std::uint8_t>(high * 16 + low);
    at += 2;
  }
  return uuid;
}

}  // namespace

Uuid random_uuid_v4() {
  Uuid uuid;
  fill_random_bytes(uuid.bytes);
  // Sets the version nibble of byte 6 to 4 and the top two bits of byte 8 to binary 10, the RFC
  // 4122 variant.
  uuid.bytes[6] = static_cast<std::uint8_t>((uuid.bytes[6] & 0x0FU) | 0x40U);
  uuid.bytes[8] = static_cast<std::uint8_t>((uuid.bytes[8] & 0x3FU) | 0x80U);
  return uuid;
}

std::optional<Uuid> parse_uuid(std::string_view text) {
  switch (text.size()) {
    case 32:
      return parse_digits(text, false);
    case 36:
      return parse_digits(text, true);
    case 38:
      if (text.front() != '{' || text.back() != '}') {
        return std::nullopt;
      }
      // Drops the braces and parses the 36 characters between them.
      return parse_digits(text.substr(1, 36), true);
    case 45:
      if (!text.starts_with("urn:uuid:")) {
        return std::nullopt;
      }
      return parse_digits(text.substr(9), true);
    default:
      return std::nullopt;
  }
}

std::string format_uuid(const Uuid& uuid) {
  static constexpr char kDigits[] = "0123456789abcdef";
  std::string out;
  out.reserve(36);
  for (std::size_t i = 0; i < 16; ++i) {
    if (i == 4 || i == 6 || i == 8 || i == 10) {
      out += '-';
    }
    out += kDigits[uuid.bytes[i] >> 4U];
    out += kDigits[uuid.bytes[i] & 0x0FU];
  }
  return out;
}

}  // namespace quorvane
