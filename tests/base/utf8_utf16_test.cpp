/*
 * Tests the UTF-8 and UTF-16 helpers against shared tables. for_each_character must step through
 * text without gaps, reporting each character's code point, length and validity, and each invalid
 * piece becomes exactly one U+FFFD in utf8_lossy and utf16_from_utf8_lossy. The same rows check
 * that is_valid_utf8 agrees with the decoder and that the lossy forms convert into each other. A
 * UTF-16 table covers surrogate pairing, and a loop over every scalar value checks encoding
 * lengths and round trips.
 */
#include "base/utf8_utf16.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <ostream>
#include <string>
#include <vector>

namespace quorvane {

// Lets gtest print a DecodedCharacter in failure messages as a hex code point, marked invalid if
// so, with the bytes it covered; it sits in the type's namespace so gtest finds it by argument
// lookup.
void PrintTo(const DecodedCharacter& c, std::ostream* out) {
  *out << (c.valid ? "U+" : "invalid U+") << std::hex << std::uppercase
       << static_cast<std::uint32_t>(c.code_point) << std::dec << " over " << c.length;
}

namespace {

// An invalid step always carries the replacement character, so only its length tells one bad piece
// from another.
DecodedCharacter ok(char32_t code_point, std::size_t length) { return {code_point, length, true}; }
DecodedCharacter bad(std::size_t length) { return {kReplacementCharacter, length, false}; }

const std::string kFFFD = "\xEF\xBF\xBD";

// Collects every step and checks that each one starts where the previous one ended, so skipped or
// overlapping bytes fail the test.
std::vector<DecodedCharacter> decode_all(std::string_view text) {
  std::vector<DecodedCharacter> steps;
  std::size_t next = 0;
  for_each_character(text, [&](const DecodedCharacter& c, std::size_t at) {
    EXPECT_EQ(at, next) << "each character starts where the one before ends";
    steps.push_back(c);
    next = at + c.length;
  });
  return steps;
}

TEST(Utf8Text, DecodesStepByStepAndReplacesEachInvalidPieceOnce) {
  struct Row {
    const char* description;
    std::string bytes;
    std::vector<DecodedCharacter> steps;
    std::string lossy;
    std::u16string utf16;
  };
  // An overlong form, an encoded surrogate or a value above U+10FFFF is rejected one byte at a
  // time, each byte its own bad(1); a cut but otherwise well-formed start is a single bad piece
  // over all its bytes, as in bad(2) and bad(3).
  const Row rows[] = {
      {"empty", "", {}, "", u""},
      {"ASCII", "F24", {ok('F', 1), ok('2', 1), ok('4', 1)}, "F24", u"F24"},
      {"NUL is a character", std::string("a\0b", 3), {ok('a', 1), ok(0, 1), ok('b', 1)},
       std::string("a\0b", 3), std::u16string(u"a\0b", 3)},
      {"two, three and four bytes", "\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80",
       {ok(0xE9, 2), ok(0x20AC, 3), ok(0x1F600, 4)}, "\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80",
       {0xE9, 0x20AC, 0xD83D, 0xDE00}},
      {"a printer emoji is a surrogate pair", "\xF0\x9F\x96\xA8", {ok(0x1F5A8, 4)},
       "\xF0\x9F\x96\xA8", {0xD83D, 0xDDA8}},
      {"first and last of each length",
       "\xC2\x80\xDF\xBF\xE0\xA0\x80\xEF\xBF\xBF\xF0\x90\x80\x80\xF4\x8F\xBF\xBF",
       {ok(0x80, 2), ok(0x7FF, 2), ok(0x800, 3), ok(0xFFFF, 3), ok(0x10000, 4), ok(0x10FFFF, 4)},
       "\xC2\x80\xDF\xBF\xE0\xA0\x80\xEF\xBF\xBF\xF0\x90\x80\x80\xF4\x8F\xBF\xBF",
       {0x80, 0x7FF, 0x800, 0xFFFF, 0xD800, 0xDC00, 0xDBFF, 0xDFFF}},
      {"either side of the surrogates", "\xED\x9F\xBF\xEE\x80\x80", {ok(0xD7FF, 3), ok(0xE000, 3)},
       "\xED\x9F\xBF\xEE\x80\x80", {0xD7FF, 0xE000}},
      {"U+FFFD itself is valid", kFFFD, {ok(0xFFFD, 3)}, kFFFD, {0xFFFD}},
      {"lone continuation byte", "\x80", {bad(1)}, kFFFD, {0xFFFD}},
      {"run of continuation bytes", "\x80\xBF", {bad(1), bad(1)}, kFFFD + kFFFD, {0xFFFD, 0xFFFD}},
      {"overlong slash", "\xC0\xAF", {bad(1), bad(1)}, kFFFD + kFFFD, {0xFFFD, 0xFFFD}},
      {"overlong three-byte", "\xE0\x80\xAF", {bad(1), bad(1), bad(1)}, kFFFD + kFFFD + kFFFD,
       {0xFFFD, 0xFFFD, 0xFFFD}},
      {"overlong four-byte", "\xF0\x80\x80\xAF", {bad(1), bad(1), bad(1), bad(1)},
       kFFFD + kFFFD + kFFFD + kFFFD, {0xFFFD, 0xFFFD, 0xFFFD, 0xFFFD}},
      {"surrogate encoded in UTF-8", "\xED\xA0\x80", {bad(1), bad(1), bad(1)},
       kFFFD + kFFFD + kFFFD, {0xFFFD, 0xFFFD, 0xFFFD}},
      {"above U+10FFFF", "\xF4\x90\x80\x80", {bad(1), bad(1), bad(1), bad(1)},
       kFFFD + kFFFD + kFFFD + kFFFD, {0xFFFD, 0xFFFD, 0xFFFD, 0xFFFD}},
      {"bytes that start nothing", "\xC1\xF5\xF8\xFF", {bad(1), bad(1), bad(1), bad(1)},
       kFFFD + kFFFD + kFFFD + kFFFD, {0xFFFD, 0xFFFD, 0xFFFD, 0xFFFD}},
      {"two-byte cut at the end", "A\xC3", {ok('A', 1), bad(1)}, "A" + kFFFD, {'A', 0xFFFD}},
      {"three-byte cut at the end", "A\xE2\x82", {ok('A', 1), bad(2)}, "A" + kFFFD, {'A', 0xFFFD}},
      {"four-byte cut at the end", "\xF0\x9F\x98", {bad(3)}, kFFFD, {0xFFFD}},
      {"four-byte cut before ASCII", "\xF0\x9F\x98" "A", {bad(3), ok('A', 1)}, kFFFD + "A",
       {0xFFFD, 'A'}},
      {"continuation missing in the middle", "\xE2\x28\xA1", {bad(1), ok('(', 1), bad(1)},
       kFFFD + "(" + kFFFD, {0xFFFD, '(', 0xFFFD}},
      {"valid text resumes after a bad byte", "\xFF\xC3\xA9", {bad(1), ok(0xE9, 2)},
       kFFFD + "\xC3\xA9", {0xFFFD, 0xE9}},
  };
  for (const Row& row : rows) {
    EXPECT_EQ(decode_all(row.bytes), row.steps) << row.description;
    // Text counts as valid only if every decoded step is, so is_valid_utf8 must agree with the
    // decoder.
    const bool valid = std::all_of(row.steps.begin(), row.steps.end(),
                                   [](const DecodedCharacter& c) { return c.valid; });
    EXPECT_EQ(is_valid_utf8(row.bytes), valid) << row.description;
    EXPECT_EQ(utf8_lossy(row.bytes), row.lossy) << row.description;
    EXPECT_EQ(utf16_from_utf8_lossy(row.bytes), row.utf16) << row.description;
    // What the lossy forms write is valid text that means the same in either form.
    EXPECT_EQ(utf8_from_utf16_lossy(row.utf16), row.lossy) << row.description;
  }
}

TEST(Utf16Text, ConvertsPairsAndReplacesEachUnpairedSurrogate) {
  struct Row {
    const char* description;
    std::u16string units;
    std::string utf8;
    bool valid;
  };
  // Each unpaired surrogate becomes one U+FFFD; in the last row the first high surrogate is left
  // unpaired and the second one pairs with the low surrogate.
  const Row rows[] = {
      {"empty", u"", "", true},
      {"BMP text", {0xC9, 't', ' ', 0x6807, 0x7B7E}, "\xC3\x89t \xE6\xA0\x87\xE7\xAD\xBE", true},
      {"NUL is a character", std::u16string(u"a\0b", 3), std::string("a\0b", 3), true},
      {"a printer emoji", {0xD83D, 0xDDA8}, "\xF0\x9F\x96\xA8", true},
      {"lowest and highest pair", {0xD800, 0xDC00, 0xDBFF, 0xDFFF},
       "\xF0\x90\x80\x80\xF4\x8F\xBF\xBF", true},
      {"beside the surrogates", {0xD7FF, 0xE000, 0xFFFF}, "\xED\x9F\xBF\xEE\x80\x80\xEF\xBF\xBF",
       true},
      {"high surrogate at the end", {'A', 0xD83D}, "A" + kFFFD, false},
      {"low surrogate alone", {0xDE00, 'A'}, kFFFD + "A", false},
      {"high surrogate before a letter", {0xD83D, 'A'}, kFFFD + "A", false},
      {"pair in the wrong order", {0xDDA8, 0xD83D}, kFFFD + kFFFD, false},
      {"two high surrogates, then a low one", {0xD83D, 0xD83D, 0xDE00},
       kFFFD + "\xF0\x9F\x98\x80", false},
  };
  for (const Row& row : rows) {
    EXPECT_EQ(utf8_from_utf16_lossy(row.units), row.utf8) << row.description;
    EXPECT_EQ(is_valid_utf16(row.units), row.valid) << row.description;
    // Only valid rows can round-trip; the UTF-8 of an invalid row holds U+FFFD where the surrogate
    // was, and that does not convert back to the surrogate.
    if (row.valid) {
      EXPECT_EQ(utf16_from_utf8_lossy(row.utf8), row.units) << row.description;
    }
  }
}

TEST(UnicodeText, EveryScalarValueSurvivesBothDirections) {
  for (char32_t c = 0; c <= 0x10FFFF; ++c) {
    std::string bytes;
    append_utf8(bytes, c);
    // Length by range: below 0x80 one byte, below 0x800 two, below 0x10000 three, otherwise four;
    // for example 0x20AC takes three and 0x1F600 takes four.
    const std::size_t length = c < 0x80 ? 1 : c < 0x800 ? 2 : c < 0x10000 ? 3 : 4;
    ASSERT_EQ(bytes.size(), length) << std::hex << static_cast<std::uint32_t>(c);
    // append_utf8 still writes three bytes for a surrogate, so the length check above holds for
    // these too.
    if (c >= 0xD800 && c <= 0xDFFF) {
      // A surrogate written as UTF-8 is three bytes that each start nothing.
      ASSERT_EQ(decode_all(bytes), (std::vector{bad(1), bad(1), bad(1)}))
          << std::hex << static_cast<std::uint32_t>(c);
      continue;
    }
    ASSERT_EQ(decode_utf8_at(bytes, 0), ok(c, length)) << std::hex << static_cast<std::uint32_t>(c);
    const std::u16string units = utf16_from_utf8_lossy(bytes);
    // Code points from 0x10000 up need a surrogate pair of two units; all lower ones need one
    // unit.
    ASSERT_EQ(units.size(), c < 0x10000 ? 1U : 2U) << std::hex << static_cast<std::uint32_t>(c);
    ASSERT_TRUE(is_valid_utf16(units)) << std::hex << static_cast<std::uint32_t>(c);
    ASSERT_EQ(utf8_from_utf16_lossy(units), bytes) << std::hex << static_cast<std::uint32_t>(c);
  }
}

}  // namespace
}  // namespace quorvane
