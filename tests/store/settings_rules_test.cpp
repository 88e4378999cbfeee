/*
 * Checks validate_settings and normalize_prefixes with table-driven cases. Each RuleCase starts
 * from a default AppSettings and applies its change. check() then expects either no message or
 * exactly the rule's text, and compares the record bit for bit with a copy taken before
 * validation, to show the rules leave it unchanged. Rows that break two rules at once fix the
 * order of checks: paper before dpi, offsets before scale, and prefixes before logo. Limits are
 * probed one float step past each bound, and with NaN and infinity.
 */
#include "store/settings_rules.h"

#include <gtest/gtest.h>

#include <array>
#include <bit>
#include <cmath>
#include <cstdint>
#include <functional>
#include <limits>
#include <string>

namespace quorvane {
namespace {

// Messages are compared as whole strings, so any change of wording in the rules must be copied
// here.
constexpr const char* kPaper = "Paper size must be 2x1, 3x2, 4x2 inches, or NELKO P21 40x14mm";
constexpr const char* kDpi = "DPI must be 203 or 300";
constexpr const char* kOffsets = "Calibration offsets must be between -3mm and 3mm";
constexpr const char* kScale = "Scale must be between 95% and 105%";
constexpr const char* kPrefixLetters = "Prefixes must be uppercase letters A-Z";
constexpr const char* kPrefixRequired = "At least one random listing prefix is required";
constexpr const char* kLogo = "Logo must be a PNG, JPEG, or SVG smaller than 650 KB after resizing";

// NaN fails every ordered comparison; the NaN rows expect each range rule to reject it all the
// same.
constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
constexpr float kInf = std::numeric_limits<float>::infinity();

// Moves one representable float toward the given infinity: above(1) is 1 + 2^-23, about
// 1.00000012, the smallest float greater than 1.
float above(float value) { return std::nextafter(value, kInf); }
float below(float value) { return std::nextafter(value, -kInf); }

// Pads prefix with 'A' to exactly length bytes in all; length must be at least prefix.size(), or
// the size_t subtraction wraps.
std::string logo_of_length(const std::string& prefix, std::size_t length) {
  return prefix + std::string(length - prefix.size(), 'A');
}

// The default record must itself pass validation, and default_prefixes() must return the same A to
// G list the field starts with.
TEST(DefaultSettings, HoldTheDocumentedValuesAndPassEveryRule) {
  const AppSettings settings;
  EXPECT_FALSE(settings.printerName.has_value());
  EXPECT_EQ(settings.paperWidthIn, 2.0F);
  EXPECT_EQ(settings.paperHeightIn, 1.0F);
  EXPECT_EQ(settings.dpi, 203U);
  EXPECT_EQ(settings.scalePercent, 100.0F);
  EXPECT_FALSE(settings.logoData.has_value());
  EXPECT_FALSE(settings.paused);
  EXPECT_EQ(settings.prefixes, (std::vector<std::string>{"A", "B", "C", "D", "E", "F", "G"}));
  EXPECT_EQ(default_prefixes(), settings.prefixes);
  EXPECT_EQ(validate_settings(settings), std::nullopt);
}

// One table row: a label for failure output, a change applied to a default AppSettings, and the
// expected message.
struct RuleCase {
  const char* description;
  std::function<void(AppSettings&)> change;
  const char* message;  // nullptr: accepted
};

// Equality that also holds for NaN fields: the rules must leave the record's bits alone.
bool identical(const AppSettings& a, const AppSettings& b) {
  // bit_cast takes each float's raw pattern, so a NaN equals an identical NaN and -0.0 is told
  // apart from 0.0, unlike with ==.
  const auto bits = [](const AppSettings& s) {
    return std::array<std::uint32_t, 5>{
        std::bit_cast<std::uint32_t>(s.paperWidthIn), std::bit_cast<std::uint32_t>(s.paperHeightIn),
        std::bit_cast<std::uint32_t>(s.offsetXMm), std::bit_cast<std::uint32_t>(s.offsetYMm),
        std::bit_cast<std::uint32_t>(s.scalePercent)};
  };
  return bits(a) == bits(b) && a.printerName == b.printerName && a.dpi == b.dpi &&
         a.logoData == b.logoData && a.paused == b.paused && a.prefixes == b.prefixes;
}

void check(const RuleCase& row) {
  AppSettings settings;
  row.change(settings);
  // The copy is taken after the change but before validation, so the final comparison catches only
  // what validation itself alters.
  const AppSettings before = settings;
  const auto message = validate_settings(settings);
  // The expected text is wrapped in an optional so the check also fails when validation returns
  // nothing.
  if (row.message == nullptr) {
    EXPECT_EQ(message, std::nullopt) << row.description;
  } else {
    EXPECT_EQ(message, std::optional<std::string>(row.message)) << row.description;
  }
  EXPECT_TRUE(identical(settings, before)) << row.description;
}

void paper(AppSettings& s, float width, float height) {
  s.paperWidthIn = width;
  s.paperHeightIn = height;
}

TEST(ValidateSettings, PaperSize) {
  // 40 mm and 14 mm at 25.4 mm per inch give about 1.5748031 and 0.5511811 inches, the values the
  // constant rows spell out; computing them in float must give an accepted size too.
  const float p21_width = 40.0F / 25.4F;
  const float p21_height = 14.0F / 25.4F;
  // The rows put the tolerance for the 40x14 mm size between 0.0009 and 0.0011 inch per side,
  // while the whole-inch sizes have none: one float step off 2x1 is rejected, as is the swapped
  // 1x2.
  const RuleCase cases[] = {
      {"3x2", [](AppSettings& s) { paper(s, 3, 2); }, nullptr},
      {"4x2", [](AppSettings& s) { paper(s, 4, 2); }, nullptr},
      {"P21 constants", [](AppSettings& s) { paper(s, 1.5748031F, 0.5511811F); }, nullptr},
      {"P21 computed", [=](AppSettings& s) { paper(s, p21_width, p21_height); }, nullptr},
      {"P21 within the tolerance",
       [](AppSettings& s) { paper(s, 1.5748031F + 0.0009F, 0.5511811F - 0.0009F); }, nullptr},
      {"P21 width 0.0011 wide",
       [](AppSettings& s) { paper(s, 1.5748031F + 0.0011F, 0.5511811F); }, kPaper},
      {"P21 width 0.0011 narrow",
       [](AppSettings& s) { paper(s, 1.5748031F - 0.0011F, 0.5511811F); }, kPaper},
      {"P21 height 0.0011 off",
       [](AppSettings& s) { paper(s, 1.5748031F, 0.5511811F + 0.0011F); }, kPaper},
      {"2x2", [](AppSettings& s) { paper(s, 2, 2); }, kPaper},
      {"3x1", [](AppSettings& s) { paper(s, 3, 1); }, kPaper},
      {"4x1", [](AppSettings& s) { paper(s, 4, 1); }, kPaper},
      {"1x2 swapped", [](AppSettings& s) { paper(s, 1, 2); }, kPaper},
      {"height next above 1", [](AppSettings& s) { paper(s, 2, above(1)); }, kPaper},
      {"width next below 2", [](AppSettings& s) { paper(s, below(2), 1); }, kPaper},
      {"NaN width", [](AppSettings& s) { paper(s, kNaN, 1); }, kPaper},
      {"NaN height of the P21", [](AppSettings& s) { paper(s, 1.5748031F, kNaN); }, kPaper},
      {"infinite width", [](AppSettings& s) { paper(s, kInf, 1); }, kPaper},
      {"paper and dpi both wrong",
       [](AppSettings& s) {
         // Both paper and dpi are wrong and the paper message is expected, so paper is checked
         // first.
         paper(s, 2, 2);
         s.dpi = 600;
       },
       kPaper},
  };
  // check uses EXPECT rather than ASSERT, so every row runs and reports even after one fails.
  for (const RuleCase& row : cases) {
    check(row);
  }
}

TEST(ValidateSettings, ResolutionOffsetsAndScale) {
  // Only 203 and 300 dpi pass; offsets and scale are closed ranges whose bounds pass and whose
  // next float outward fails.
  const RuleCase cases[] = {
      {"300 dpi", [](AppSettings& s) { s.dpi = 300; }, nullptr},
      {"0 dpi", [](AppSettings& s) { s.dpi = 0; }, kDpi},
      {"204 dpi", [](AppSettings& s) { s.dpi = 204; }, kDpi},
      {"600 dpi", [](AppSettings& s) { s.dpi = 600; }, kDpi},
      {"offsets at the bounds",
       [](AppSettings& s) {
         // -3 and 3 themselves are accepted, so both ends of the offset range are inclusive.
         s.offsetXMm = -3;
         s.offsetYMm = 3;
       },
       nullptr},
      {"x beyond 3", [](AppSettings& s) { s.offsetXMm = above(3); }, kOffsets},
      {"x beyond -3", [](AppSettings& s) { s.offsetXMm = below(-3); }, kOffsets},
      {"y beyond 3", [](AppSettings& s) { s.offsetYMm = above(3); }, kOffsets},
      {"y beyond -3", [](AppSettings& s) { s.offsetYMm = below(-3); }, kOffsets},
      {"NaN offset", [](AppSettings& s) { s.offsetYMm = kNaN; }, kOffsets},
      {"offset and scale both wrong",
       [](AppSettings& s) {
         // With offset and scale both out of range, the offset message wins.
         s.offsetXMm = 4;
         s.scalePercent = 200;
       },
       kOffsets},
      {"scale 95", [](AppSettings& s) { s.scalePercent = 95; }, nullptr},
      {"scale 105", [](AppSettings& s) { s.scalePercent = 105; }, nullptr},
      {"scale below 95", [](AppSettings& s) { s.scalePercent = below(95); }, kScale},
      {"scale above 105", [](AppSettings& s) { s.scalePercent = above(105); }, kScale},
      {"NaN scale", [](AppSettings& s) { s.scalePercent = kNaN; }, kScale},
  };
  for (const RuleCase& row : cases) {
    check(row);
  }
}

TEST(ValidateSettings, Prefixes) {
  using List = std::vector<std::string>;
  // Repeats and any order pass validation, leaving dedup and sorting to normalize_prefixes; each
  // entry must be exactly one byte from 'A' to 'Z', so empty text, two letters, lower case,
  // digits, multi-byte text and '[' all fail.
  const RuleCase cases[] = {
      {"repeated letters", [](AppSettings& s) { s.prefixes = List{"A", "A"}; }, nullptr},
      {"any order", [](AppSettings& s) { s.prefixes = List{"Z", "B"}; }, nullptr},
      {"lower case", [](AppSettings& s) { s.prefixes = List{"A", "b"}; }, kPrefixLetters},
      {"two letters", [](AppSettings& s) { s.prefixes = List{"AB"}; }, kPrefixLetters},
      {"empty text", [](AppSettings& s) { s.prefixes = List{""}; }, kPrefixLetters},
      {"digit", [](AppSettings& s) { s.prefixes = List{"1"}; }, kPrefixLetters},
      {"E acute", [](AppSettings& s) { s.prefixes = List{"\xC3\x89"}; }, kPrefixLetters},
      {"the byte after Z", [](AppSettings& s) { s.prefixes = List{"["}; }, kPrefixLetters},
      {"empty list", [](AppSettings& s) { s.prefixes.clear(); }, kPrefixRequired},
      {"prefix and logo both wrong",
       [](AppSettings& s) {
         // The empty list is reported ahead of the empty logo, so prefixes are checked before the
         // logo.
         s.prefixes.clear();
         s.logoData = "";
       },
       kPrefixRequired},
  };
  for (const RuleCase& row : cases) {
    check(row);
  }
}

TEST(ValidateSettings, Logo) {
  // By these rows a logo must start, at its first byte and in lower case, with a PNG, JPEG or SVG
  // data-URL type followed by ';' or, for SVG, ','; the limit is 650,000 bytes including the
  // prefix. The bare-prefix row shows nothing is needed after the separator, and an engaged but
  // empty logo fails where no logo at all passes.
  const RuleCase cases[] = {
      {"PNG", [](AppSettings& s) { s.logoData = "data:image/png;base64,AAAA"; }, nullptr},
      {"JPEG", [](AppSettings& s) { s.logoData = "data:image/jpeg;base64,AAAA"; }, nullptr},
      {"SVG base64", [](AppSettings& s) { s.logoData = "data:image/svg+xml;base64,AA"; }, nullptr},
      {"SVG plain", [](AppSettings& s) { s.logoData = "data:image/svg+xml,%3Csvg%3E"; }, nullptr},
      {"bare prefix", [](AppSettings& s) { s.logoData = "data:image/png;"; }, nullptr},
      {"650,000 bytes",
       [](AppSettings& s) { s.logoData = logo_of_length("data:image/png;base64,", 650'000); },
       nullptr},
      {"650,001 bytes",
       [](AppSettings& s) { s.logoData = logo_of_length("data:image/png;base64,", 650'001); },
       kLogo},
      {"present but empty", [](AppSettings& s) { s.logoData = ""; }, kLogo},
      {"prefix in other case", [](AppSettings& s) { s.logoData = "data:image/PNG;base64,AA"; },
       kLogo},
      {"GIF", [](AppSettings& s) { s.logoData = "data:image/gif;base64,AAAA"; }, kLogo},
      {"no separator after the type", [](AppSettings& s) { s.logoData = "data:image/png"; },
       kLogo},
      {"leading space", [](AppSettings& s) { s.logoData = " data:image/png;base64,AA"; }, kLogo},
  };
  for (const RuleCase& row : cases) {
    check(row);
  }
}

// normalize_prefixes trims white space, upper-cases, and keeps only entries that are then a single
// letter A to Z, sorted with repeats removed: {"c", " a ", "B", "a", "AB", "1", ""} becomes {"A",
// "B", "C"}. By the row labels, trimming and case mapping reach beyond ASCII, yet an entry whose
// result is not one A to Z letter is dropped.
TEST(NormalizePrefixes, KeepsSingleCapitalsSortedWithoutRepeats) {
  using List = std::vector<std::string>;
  struct Case {
    const char* description;
    List input;
    List output;
  };
  const Case cases[] = {
      {"mixed entries", {"c", " a ", "B", "a", "AB", "1", ""}, {"A", "B", "C"}},
      {"sharp s is two letters", {"\xC3\x9F"}, {}},
      {"dotless i and long s", {"\xC4\xB1", "\xC5\xBF"}, {"I", "S"}},
      {"unicode white space trimmed", {"\xE3\x80\x80z\xC2\xA0", "\tq\n"}, {"Q", "Z"}},
      {"non-ASCII capital", {"\xC3\x89", "\xC3\xA9"}, {}},
      {"full-width letter", {"\xEF\xBD\x86"}, {}},
      {"inner space", {"A B"}, {}},
      {"already normal", {"A", "G"}, {"A", "G"}},
      {"empty list", {}, {}},
  };
  for (const Case& row : cases) {
    EXPECT_EQ(normalize_prefixes(row.input), row.output) << row.description;
  }
}

}  // namespace
}  // namespace quorvane
