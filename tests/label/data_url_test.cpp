/*
 * Tests the data-URL helpers: split_data_url separating the header from the payload, decode_base64
 * accepting only one exact encoding per byte string, and percent_decode. as_text turns a decoded
 * byte vector into a string, giving nullopt for a rejected input, so results compare directly
 * against the expected optionals.
 */
#include "label/data_url.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace quorvane {
namespace {

std::optional<std::string> as_text(const std::optional<std::vector<std::uint8_t>>& bytes) {
  if (!bytes) return std::nullopt;
  return std::string(bytes->begin(), bytes->end());
}

TEST(DataUrl, SplitsHeaderAtFirstComma) {
  struct Case {
    std::string text;
    bool ok;
    std::string media_type;
    bool base64;
    std::string payload;
  };
  // The header ends at the first comma, so later commas stay in the payload. The prefix must be
  // lowercase 'data:' at the very start. base64 is set only when ';base64' in lowercase is the
  // final header parameter; otherwise the payload is left raw.
  const Case cases[] = {
      {"data:image/png;base64,QUJD", true, "image/png", true, "QUJD"},
      {"data:image/svg+xml;charset=utf-8,<svg,a>", true, "image/svg+xml", false, "<svg,a>"},
      {"data:,", true, "", false, ""},
      {"data:;base64,", true, "", true, ""},
      {"data:image/png;BASE64,QUJD", true, "image/png", false, "QUJD"},
      {"data:image/png;base64;x=1,QUJD", true, "image/png", false, "QUJD"},
      {"", false, "", false, ""},
      {"data:image/png;base64", false, "", false, ""},
      {"DATA:image/png,x", false, "", false, ""},
      {" data:image/png,x", false, "", false, ""},
  };
  for (const auto& c : cases) {
    const auto url = split_data_url(c.text);
    ASSERT_EQ(url.has_value(), c.ok) << c.text;
    if (!url) continue;
    EXPECT_EQ(url->media_type, c.media_type) << c.text;
    EXPECT_EQ(url->base64, c.base64) << c.text;
    EXPECT_EQ(url->payload, c.payload) << c.text;
  }
}

TEST(Base64, AcceptsOnlyCanonicalStandardAlphabet) {
  struct Case {
    std::string input;
    std::optional<std::string> decoded;
  };
  // Length must be a multiple of four, with padding only at the end, and the bits left over after
  // the last whole byte must be zero, so each byte string has exactly one accepted text.
  // Whitespace, the URL-safe alphabet and percent escapes are rejected.
  const Case cases[] = {
      {"", ""},
      {"QQ==", "A"},
      {"QUI=", "AB"},
      {"QUJD", "ABC"},
      {"+/+/", "\xfb\xff\xbf"},
      {"QQ", std::nullopt},        // padding missing
      {"QQ=", std::nullopt},       // padding short
      {"QQ===", std::nullopt},     // surplus padding
      {"Q===", std::nullopt},      // one data character carries no whole byte
      {"QQ==QUJD", std::nullopt},  // padding in the middle
      {"Q=Q=", std::nullopt},      // misplaced padding
      {"QR==", std::nullopt},      // non-zero unused bits
      {"QUJ=", std::nullopt},      // non-zero unused bits
      {"QU\nJD", std::nullopt},
      {"QUJD\n", std::nullopt},
      {"QU JD", std::nullopt},
      {"-_-_", std::nullopt},      // URL-safe alphabet
      {"QU%4AD", std::nullopt},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(as_text(decode_base64(c.input)), c.decoded) << '"' << c.input << '"';
  }
}

TEST(PercentDecoding, DecodesHexEscapesAndKeepsEverythingElse) {
  struct Case {
    std::string input;
    std::optional<std::string> decoded;
  };
  // A '%' with fewer than two characters after it is kept literally. A '%' followed by two
  // characters that are not both hex digits rejects the whole input. '+' is not turned into a
  // space.
  const Case cases[] = {
      {"%41", "A"},
      {"%3c%3C", "<<"},
      {"a+b", "a+b"},
      {"%4", "%4"},
      {"x%", "x%"},
      {"%%41", std::nullopt},  // "%" then "%4" is not two hex digits
      {"%zz", std::nullopt},
      {"%4g", std::nullopt},
      {"%41%", "A%"},
      {"%00", std::string(1, '\0')},
      {"\xff", "\xff"},
      {"", ""},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(as_text(percent_decode(c.input)), c.decoded) << '"' << c.input << '"';
  }
}

}  // namespace
}  // namespace quorvane
