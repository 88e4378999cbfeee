/*
 * Checks the conversions between UTF-8 and wide text. wide_from_utf8 and utf8_from_wide give
 * nothing when their input is not well formed, while utf8_from_wide_lossy puts kFFFD in place of
 * each unpaired surrogate. An embedded NUL passes through every conversion as an ordinary
 * character.
 */
#include "base/windows/wide_text.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace quorvane {
namespace {

// Expected lossy output for one unusable wide unit; rows concatenate it once per replaced unit.
const std::string kFFFD = "\xEF\xBF\xBD";

// The emoji "🖨" as UTF-16, whose wide characters are its code units here.
const std::wstring kPrinterEmoji = {wchar_t(0xD83D), wchar_t(0xDDA8)};

TEST(WideText, Utf8BecomesWideTextOrNothingWhenItIsNotUtf8) {
  struct Row {
    const char* description;
    std::string utf8;
    std::optional<std::wstring> wide;
  };
  // Each failing row names the rule its bytes break, and a failure yields std::nullopt rather than
  // a partly converted text.
  const Row rows[] = {
      {"empty", "", L""},
      {"accented, CJK and four-byte", "\xC3\x89t \xE6\xA0\x87 \xF0\x9F\x96\xA8",
       std::wstring{wchar_t(0xC9), L't', L' ', wchar_t(0x6807), L' '} + kPrinterEmoji},
      {"NUL is a character", std::string("a\0b", 3), std::wstring(L"a\0b", 3)},
      {"overlong form", "\xC0\xAF", std::nullopt},
      {"surrogate encoded in UTF-8", "\xED\xA0\x80", std::nullopt},
      {"above U+10FFFF", "\xF4\x90\x80\x80", std::nullopt},
      {"cut at the end", "A\xE2\x82", std::nullopt},
      {"lone continuation byte", "\x80", std::nullopt},
  };
  for (const Row& row : rows) {
    EXPECT_EQ(wide_from_utf8(row.utf8), row.wide) << row.description;
  }
}

TEST(WideText, WideTextBecomesUtf8ExactlyOrWithReplacements) {
  struct Row {
    const char* description;
    std::wstring wide;
    std::optional<std::string> exact;
    std::string lossy;
  };
  // A low surrogate first, or a high surrogate with nothing after it, is unpaired. The reversed
  // pair gives two replacements, one per unit, not one for the pair.
  const Row rows[] = {
      {"empty", L"", "", ""},
      {"surrogate pair", kPrinterEmoji, "\xF0\x9F\x96\xA8", "\xF0\x9F\x96\xA8"},
      {"NUL is a character", std::wstring(L"a\0b", 3), std::string("a\0b", 3),
       std::string("a\0b", 3)},
      {"high surrogate at the end", {L'A', wchar_t(0xD83D)}, std::nullopt, "A" + kFFFD},
      {"low surrogate alone", {wchar_t(0xDDA8), L'A'}, std::nullopt, kFFFD + "A"},
      {"pair in the wrong order", {wchar_t(0xDDA8), wchar_t(0xD83D)}, std::nullopt,
       kFFFD + kFFFD},
  };
  for (const Row& row : rows) {
    EXPECT_EQ(utf8_from_wide(row.wide), row.exact) << row.description;
    EXPECT_EQ(utf8_from_wide_lossy(row.wide), row.lossy) << row.description;
  }
}

}  // namespace
}  // namespace quorvane
