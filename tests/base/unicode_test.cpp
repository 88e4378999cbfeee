/*
 * Tests trimming and uppercasing of UTF-8 text, building characters with append_utf8. Trimming
 * removes only the listed white-space characters at each end and keeps invalid or cut byte
 * sequences as they are. to_upper_full follows full case mapping, where one character may become
 * several, and passes invalid bytes through while still mapping the letters around them. A scan of
 * every scalar value fixes which characters may become a single ASCII capital.
 */
#include "base/unicode.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "base/utf8_utf16.h"

namespace quorvane {
namespace {

// Encodes one code point as UTF-8 bytes to build the test strings.
std::string utf8(std::uint32_t c) {
  std::string out;
  append_utf8(out, c);
  return out;
}

// The set trimmed at both ends; each character is tried twice at the start and once at the end.
constexpr std::uint32_t kWhiteSpace[] = {0x09,   0x0A,   0x0B,   0x0C,   0x0D,   0x20,   0x85,
                                         0xA0,   0x1680, 0x2000, 0x2001, 0x2002, 0x2003, 0x2004,
                                         0x2005, 0x2006, 0x2007, 0x2008, 0x2009, 0x200A, 0x2028,
                                         0x2029, 0x202F, 0x205F, 0x3000};

TEST(TrimWhiteSpace, RemovesEveryWhiteSpaceCharacterAtBothEnds) {
  for (std::uint32_t c : kWhiteSpace) {
    const std::string text = utf8(c) + utf8(c) + "F 24" + utf8(c);
    EXPECT_EQ(trim_white_space(text), "F 24") << std::hex << c;
  }
}

TEST(TrimWhiteSpace, StopsAtTheFirstAndLastCharacterOutsideTheSet) {
  struct Case {
    const char* description;
    std::string text;
    std::string trimmed;
  };
  const std::string zero_width = utf8(0x200B) + "A" + utf8(0x200B);
  // Invalid bytes show that trimming works character by character: an invalid or cut sequence
  // counts as a character outside the set and stops the trim, and a lone continuation byte is
  // never read as part of a space, so "\xC2\xA0\xC2" loses only its leading no-break space.
  const Case cases[] = {
      {"zero width space is kept", zero_width, zero_width},
      {"mongolian vowel separator is kept", utf8(0x180E) + "A", utf8(0x180E) + "A"},
      {"word joiner is kept", "A" + utf8(0x2060), "A" + utf8(0x2060)},
      {"a byte that is not UTF-8 is kept", "\xC2", "\xC2"},
      {"truncated sequence after a space", "A \xE3\x80", "A \xE3\x80"},
      {"no-break space split by a cut", "\xA0" "A", "\xA0" "A"},
      {"empty", "", ""},
      {"all space", " \t" + utf8(0x3000) + "\n", ""},
      {"a byte that is not UTF-8 after a space", "\xC2\xA0\xC2", "\xC2"},
      {"space after a cut sequence", "A\xE3 ", "A\xE3"},
      {"ideographic space after a cut one", "\xE3\x80" + utf8(0x3000), "\xE3\x80"},
      {"space before a stray continuation byte", " \x80" "A ", "\x80" "A"},
  };
  for (const Case& row : cases) {
    EXPECT_EQ(trim_white_space(row.text), row.trimmed) << row.description;
  }
}

TEST(ToUpperFull, MapsCharactersAsTheUnicodeTablesSay) {
  struct Case {
    const char* description;
    std::string text;
    std::string upper;
  };
  const Case cases[] = {
      {"ASCII", "abc xyz 09 ABC", "ABC XYZ 09 ABC"},
      {"sharp s becomes two letters", utf8(0xDF), "SS"},
      {"dotless i", utf8(0x131), "I"},
      {"long s", utf8(0x17F), "S"},
      {"e acute", utf8(0xE9), utf8(0xC9)},
      {"y diaeresis leaves Latin-1", utf8(0xFF), utf8(0x178)},
      {"micro sign", utf8(0xB5), utf8(0x39C)},
      {"fi ligature", utf8(0xFB01), "FI"},
      {"n preceded by apostrophe", utf8(0x149), utf8(0x2BC) + "N"},
      {"j caron has no precomposed capital", utf8(0x1F0), "J" + utf8(0x30C)},
      {"final sigma", utf8(0x3C2), utf8(0x3A3)},
      {"cyrillic", utf8(0x436), utf8(0x416)},
      {"full-width f", utf8(0xFF46), utf8(0xFF26)},
      {"deseret, four bytes", utf8(0x10428), utf8(0x10400)},
      {"capitals and symbols stay", utf8(0x212A) + utf8(0x20AC), utf8(0x212A) + utf8(0x20AC)},
      {"invalid bytes are kept", "a\xFF" "b\xC3", "A\xFF" "B\xC3"},
      {"a cut sequence is kept and the next letter still mapped", "\xE2\x82" "a\xF0\x9F",
       "\xE2\x82" "A\xF0\x9F"},
  };
  for (const Case& row : cases) {
    EXPECT_EQ(to_upper_full(row.text), row.upper) << row.description;
  }
}

// Prefix normalisation relies on this: only these characters may become one ASCII capital.
TEST(ToUpperFull, OnlyAsciiLettersDotlessIAndLongSBecomeOneAsciiCapital) {
  // Surrogates are not scalar values, so the scan leaves them out.
  for (std::uint32_t c = 0; c <= 0x10FFFF; ++c) {
    if (c >= 0xD800 && c <= 0xDFFF) {
      continue;
    }
    const std::string upper = to_upper_full(utf8(c));
    // One capital means exactly one byte in 'A'..'Z'; the two bytes "SS" from sharp s do not
    // count.
    const bool one_capital = upper.size() == 1 && upper[0] >= 'A' && upper[0] <= 'Z';
    const bool expected = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == 0x131 ||
                          c == 0x17F;
    // ASSERT stops at the first wrong code point, so one faulty mapping gives one failure instead
    // of thousands.
    ASSERT_EQ(one_capital, expected) << std::hex << c;
  }
}

}  // namespace
}  // namespace quorvane
