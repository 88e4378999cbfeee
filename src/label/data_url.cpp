/*
 * Splits a data URL into media type, encoding flag and payload, and decodes payloads either as
 * padded base64 or as percent escapes. Each function returns nothing on malformed input, never a
 * partial result.
 */
#include "label/data_url.h"

#include <array>
#include <cstdint>

namespace quorvane {

namespace {

constexpr std::uint8_t kInvalid = 0xFF;

// Maps each byte to its 6-bit value in the standard base64 alphabet. Every other byte, '='
// included, stays kInvalid.
constexpr std::array<std::uint8_t, 256> base64_table() {
  std::array<std::uint8_t, 256> table{};
  table.fill(kInvalid);
  constexpr std::string_view alphabet =
      "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  for (std::size_t i = 0; i < alphabet.size(); ++i) {
    table[static_cast<unsigned char>(alphabet[i])] = static_cast<std::uint8_t>(i);
  }
  return table;
}

constexpr auto kBase64 = base64_table();

int hex_value(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

}  // namespace

// Only the first comma ends the header, so the payload may contain commas. For
// data:text/plain;charset=x;base64,QQ== the media type is text/plain, the flag is set and the
// payload is QQ==. The flag needs ;base64 at the very end of the header.
std::optional<DataUrl> split_data_url(std::string_view text) {
  const std::size_t comma = text.find(',');
  if (comma == std::string_view::npos) return std::nullopt;
  const std::string_view header = text.substr(0, comma);
  constexpr std::string_view kScheme = "data:";
  constexpr std::string_view kBase64Marker = ";base64";
  if (!header.starts_with(kScheme)) return std::nullopt;
  DataUrl url;
  const std::string_view rest = header.substr(kScheme.size());
  url.media_type = rest.substr(0, rest.find(';'));
  url.base64 = header.ends_with(kBase64Marker);
  url.payload = text.substr(comma + 1);
  return url;
}

std::optional<std::vector<std::uint8_t>> decode_base64(std::string_view text) {
  // Only padded input is accepted, and empty text gives an empty result. '=' counts as padding
  // only in the last group; anywhere else it fails the table lookup.
  if (text.size() % 4 != 0) return std::nullopt;
  std::vector<std::uint8_t> out;
  out.reserve(text.size() / 4 * 3);
  for (std::size_t at = 0; at < text.size(); at += 4) {
    const bool last_group = at + 4 == text.size();
    std::size_t padding = 0;
    if (last_group) {
      if (text[at + 3] == '=') padding = text[at + 2] == '=' ? 2 : 1;
    }
    std::uint32_t bits = 0;
    for (std::size_t i = 0; i < 4 - padding; ++i) {
      const std::uint8_t v = kBase64[static_cast<unsigned char>(text[at + i])];
      if (v == kInvalid) return std::nullopt;
      bits = (bits << 6) | v;
    }
    if (padding == 0) {
      out.push_back(static_cast<std::uint8_t>(bits >> 16));
      out.push_back(static_cast<std::uint8_t>(bits >> 8));
      out.push_back(static_cast<std::uint8_t>(bits));
    } else if (padding == 1) {
      // 18 bits carry two bytes; the low 2 must be zero.
      if ((bits & 0x3) != 0) return std::nullopt;
      // The 18 bits hold 16 data bits above the 2 zero bits, so the two bytes are bits >> 10 and
      // bits >> 2.
      out.push_back(static_cast<std::uint8_t>(bits >> 10));
      out.push_back(static_cast<std::uint8_t>(bits >> 2));
    } else {
      // 12 bits carry one byte; the low 4 must be zero.
      if ((bits & 0xF) != 0) return std::nullopt;
      out.push_back(static_cast<std::uint8_t>(bits >> 4));
    }
  }
  return out;
}

std::optional<std::vector<std::uint8_t>> percent_decode(std::string_view text) {
  std::vector<std::uint8_t> out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    // An escape needs two characters after the percent sign. A '%' too close to the end is copied
    // as a literal byte, while a complete escape with a non-hex digit fails.
    if (c == '%' && i + 2 < text.size()) {
      const int high = hex_value(text[i + 1]);
      const int low = hex_value(text[i + 2]);
      if (high < 0 || low < 0) return std::nullopt;
      out.push_back(static_cast<std::uint8_t>(high * 16 + low));
      i += 2;
    } else {
      out.push_back(static_cast<std::uint8_t>(c));
    }
  }
  return out;
}

}  // namespace quorvane
