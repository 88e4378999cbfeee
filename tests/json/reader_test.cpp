/*
 * Checks the JSON reader. parse_value builds a Value from text or returns an Error naming the
 * first fault with its line and column. Reader::skip_value steps over one value under the same
 * syntax rules and nesting budget without building it. The budget allows 127 open containers and
 * refuses the 128th. Numbers keep whether they were read as unsigned, signed or real, and strings
 * come back unescaped and checked as UTF-8. Generic objects keep only the last value for a
 * repeated key, ordered by key bytes.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "json/reader.h"
#include "json/value.h"

namespace quorvane::json {
namespace {

struct FailureRow {
  const char* description;
  std::string input;
  std::string expected;  // Error::text()
};

// Folds both outcomes into one string so each row needs a single EXPECT_EQ, and an accepted input
// shows up as a mismatch instead of reaching error().
std::string failure_text(const std::string& input) {
  auto value = parse_value(input);
  if (value) return "(accepted)";
  return value.error().text();
}

TEST(JsonReaderTest, SyntaxFaultsAreNamedAtTheirPosition) {
  // String bytes are checked as UTF-8 only once the closing quote is found, so each UTF-8 fault is
  // reported at that quote. For example, column 24 follows 20 a's, a stray byte and a b. A control
  // byte after a bad byte is still the fault reported. Out-of-range numbers are found after their
  // last digit, as 400 nines fail at column 400. A trailing comma has its own message, but a
  // leading one is an ordinary missing value.
  const std::vector<FailureRow> rows = {
      {"empty text", "", "EOF while parsing a value at line 1 column 0"},
      {"blank text", "   ", "EOF while parsing a value at line 1 column 3"},
      {"open array", "[", "EOF while parsing a list at line 1 column 1"},
      {"array after element", "[1", "EOF while parsing a list at line 1 column 2"},
      {"array after comma", "[1,", "EOF while parsing a value at line 1 column 3"},
      {"open object", "{", "EOF while parsing an object at line 1 column 1"},
      {"object after key", R"({"a")", "EOF while parsing an object at line 1 column 4"},
      {"object after colon", R"({"a":)", "EOF while parsing a value at line 1 column 5"},
      {"object after value", R"({"a":1)", "EOF while parsing an object at line 1 column 6"},
      {"object after comma", R"({"a":1,)", "EOF while parsing a value at line 1 column 7"},
      {"open string", R"("abc)", "EOF while parsing a string at line 1 column 4"},
      {"open escape", R"("\)", "EOF while parsing a string at line 1 column 2"},
      {"short hex escape", R"("\u12)", "EOF while parsing a string at line 1 column 5"},
      {"leading surrogate at end", R"("\uD800)", "EOF while parsing a string at line 1 column 7"},
      {"inside true", "tru", "EOF while parsing a value at line 1 column 3"},
      {"minus alone", "-", "EOF while parsing a value at line 1 column 1"},
      {"point at end", "1.", "EOF while parsing a value at line 1 column 2"},
      {"exponent mark at end", "1e", "EOF while parsing a value at line 1 column 2"},
      {"exponent sign at end", "1e+", "EOF while parsing a value at line 1 column 3"},
      {"missing colon", R"({"a" 1})", "expected `:` at line 1 column 6"},
      {"missing array comma", "[1 2]", "expected `,` or `]` at line 1 column 4"},
      {"missing object comma", R"({"a":1 "b":2})", "expected `,` or `}` at line 1 column 8"},
      {"misspelt true", "trux", "expected ident at line 1 column 4"},
      {"misspelt null", "nx", "expected ident at line 1 column 2"},
      {"misspelt false", "[fals]", "expected ident at line 1 column 6"},
      {"byte that starts no value", "x", "expected value at line 1 column 1"},
      {"bad element", "[x]", "expected value at line 1 column 2"},
      {"plus sign", "+1", "expected value at line 1 column 1"},
      {"unknown escape", R"("\x")", "invalid escape at line 1 column 3"},
      {"bad hex digit", R"("\u12G4")", "invalid escape at line 1 column 7"},
      {"leading zero", "01", "invalid number at line 1 column 2"},
      {"negative leading zero", "-01", "invalid number at line 1 column 3"},
      {"minus without digit", "-x", "invalid number at line 1 column 2"},
      {"point without digit", "[1.]", "invalid number at line 1 column 4"},
      {"exponent without digit", "[1e]", "invalid number at line 1 column 4"},
      {"exponent sign without digit", "1e-x", "invalid number at line 1 column 4"},
      {"too large for a double", "1e400", "number out of range at line 1 column 5"},
      {"too large negative", "[-1e400]", "number out of range at line 1 column 7"},
      {"too many digits", std::string(400, '9'), "number out of range at line 1 column 400"},
      {"invalid byte", "\"\xff\"", "invalid unicode code point at line 1 column 3"},
      {"truncated sequence", "\"a\xc3\"", "invalid unicode code point at line 1 column 4"},
      {"overlong form", "\"\xc0\x80\"", "invalid unicode code point at line 1 column 4"},
      {"encoded surrogate", "\"\xed\xa0\x80\"", "invalid unicode code point at line 1 column 5"},
      {"beyond U+10FFFF", "\"\xf4\x90\x80\x80\"", "invalid unicode code point at line 1 column 6"},
      {"stray continuation in long run", "\"" + std::string(20, 'a') + "\x80" + "b\"",
       "invalid unicode code point at line 1 column 24"},
      {"control byte", "\"\x01\"",
       "control character (\\u0000-\\u001F) found while parsing a string at line 1 column 2"},
      {"raw line feed", "\"a\nb\"",
       "control character (\\u0000-\\u001F) found while parsing a string at line 2 column 0"},
      {"control byte wins over bad UTF-8", "\"\xff\x01\"",
       "control character (\\u0000-\\u001F) found while parsing a string at line 1 column 3"},
      {"number as key", "{1:2}", "key must be a string at line 1 column 2"},
      {"number as later key", R"({"a":1,2})", "key must be a string at line 1 column 8"},
      {"comma first in object", "{,}", "key must be a string at line 1 column 2"},
      {"lone trailing surrogate", R"("\uDC00")",
       "lone leading surrogate in hex escape at line 1 column 7"},
      {"leading surrogate before plain escape", R"("\uD800\u0041")",
       "lone leading surrogate in hex escape at line 1 column 13"},
      {"leading surrogate then quote", R"("\uD800")",
       "unexpected end of hex escape at line 1 column 8"},
      {"leading surrogate then other escape", R"("\uD800\n")",
       "unexpected end of hex escape at line 1 column 9"},
      {"comma before bracket", "[1,]", "trailing comma at line 1 column 4"},
      {"comma before brace", R"({"a":1,})", "trailing comma at line 1 column 8"},
      {"comma first in array", "[,1]", "expected value at line 1 column 2"},
      {"second value", "1 x", "trailing characters at line 1 column 3"},
      {"after object", "{} x", "trailing characters at line 1 column 4"},
      {"later line", "[1,\n  x]", "expected value at line 2 column 3"},
      {"after carriage returns", "\r\n\r\n]", "expected value at line 3 column 1"},
  };
  for (const auto& row : rows) {
    EXPECT_EQ(failure_text(row.input), row.expected) << row.description;
  }
}

// Alternates arrays at even levels with objects keyed "k" at odd levels, then closes in reverse so
// each closer matches its opener. For example, nested(2) is [{"k":0}], with 0 as the innermost
// value when inner is empty.
std::string nested(std::size_t depth, const std::string& inner = "") {
  std::string text;
  for (std::size_t i = 0; i < depth; ++i) text += i % 2 == 0 ? "[" : "{\"k\":";
  text += inner.empty() ? "0" : inner;
  // i-- > 0 counts down from depth - 1 to 0 without wrapping the unsigned counter.
  for (std::size_t i = depth; i-- > 0;) text += i % 2 == 0 ? "]" : "}";
  return text;
}

TEST(JsonReaderTest, NestingBudgetAcceptsLevel127AndRefuses128) {
  EXPECT_TRUE(parse_value(nested(127)).has_value());
  EXPECT_TRUE(parse_value(std::string(127, '[') + std::string(127, ']')).has_value());

  // The 128th bracket, at column 128, is refused before any ']' is read.
  auto refused = parse_value(std::string(128, '[') + std::string(128, ']'));
  ASSERT_FALSE(refused.has_value());
  EXPECT_EQ(refused.error().text(), "recursion limit exceeded at line 1 column 128");

  // Objects hit the same limit; only the message is compared because the "k" keys move the column.
  auto refused_object = parse_value(nested(128));
  ASSERT_FALSE(refused_object.has_value());
  EXPECT_EQ(refused_object.error().message, "recursion limit exceeded");

  // Closing a level gives its unit back: many shallow siblings pass.
  std::string siblings = "[";
  // A thousand siblings three levels deep open 3000 containers, far above 127, yet pass because
  // only the current depth is charged.
  for (int i = 0; i < 1000; ++i) siblings += std::string(i == 0 ? "" : ",") + "[[]]";
  siblings += "]";
  EXPECT_TRUE(parse_value(siblings).has_value());
}

TEST(JsonReaderTest, SkippingHonoursTheSameBudgetAndSyntax) {
  struct Row {
    const char* description;
    std::string input;
    std::string expected;  // "" when the skip succeeds
  };
  const std::vector<Row> rows = {
      {"deep but within budget", std::string(127, '[') + std::string(127, ']'), ""},
      {"one level too deep", std::string(128, '[') + std::string(128, ']'),
       "recursion limit exceeded at line 1 column 128"},
      {"trailing comma inside", R"({"a":[1,]})", "trailing comma at line 1 column 9"},
      {"bad string inside", "[\"\xff\"]", "invalid unicode code point at line 1 column 4"},
  };
  for (const auto& row : rows) {
    // skip_value must consume exactly one whole value, so on success offset() equals the input
    // length, as nothing follows the value.
    Reader reader(row.input);
    auto skipped = reader.skip_value();
    EXPECT_EQ(skipped ? "" : skipped.error().text(), row.expected) << row.description;
    if (skipped) {
      EXPECT_EQ(reader.offset(), row.input.size()) << row.description;
    }
  }
}

TEST(JsonReaderTest, NumbersKeepTheirKind) {
  struct Row {
    const char* input;
    Number expected;
  };
  // Plain integers stay unsigned while they fit 64 bits, and negative ones stay signed while they
  // fit int64. One past either limit, any fraction or exponent, and even -0 become real. An
  // exponent too small gives zero with the input's sign rather than an error, unlike 1e400.
  const std::vector<Row> rows = {
      {"0", Number::unsigned_integer(0)},
      {"203", Number::unsigned_integer(203)},
      {"18446744073709551615", Number::unsigned_integer(18446744073709551615ULL)},
      {"18446744073709551616", Number::real(18446744073709551616.0)},
      {"-1", Number::signed_integer(-1)},
      {"-9223372036854775808", Number::signed_integer(INT64_MIN)},
      {"-9223372036854775809", Number::real(-9223372036854775809.0)},
      {"-0", Number::real(-0.0)},
      {"1.0", Number::real(1.0)},
      {"-0.0", Number::real(-0.0)},
      {"2.5E+3", Number::real(2500.0)},
      {"1e-400", Number::real(0.0)},
      {"-1e-400", Number::real(-0.0)},
      {"0.1", Number::real(0.1)},
      {"1.7976931348623157e308", Number::real(1.7976931348623157e308)},
      {"4.9e-324", Number::real(4.9e-324)},
  };
  for (const auto& row : rows) {
    auto value = parse_value(row.input);
    ASSERT_TRUE(value.has_value()) << row.input << ": " << value.error().text();
    ASSERT_TRUE(value->is_number()) << row.input;
    const Number& number = value->as_number();
    // All three fields are compared whatever the kind, so the factories must leave unused fields
    // equal. signbit then tells -0.0 from 0.0, which == treats as the same.
    EXPECT_EQ(number.kind, row.expected.kind) << row.input;
    EXPECT_EQ(number.u, row.expected.u) << row.input;
    EXPECT_EQ(number.i, row.expected.i) << row.input;
    EXPECT_EQ(number.d, row.expected.d) << row.input;
    EXPECT_EQ(std::signbit(number.d), std::signbit(row.expected.d)) << row.input;
  }
}

TEST(JsonReaderTest, StringsAreUnescapedAndValidated) {
  struct Row {
    const char* description;
    std::string input;
    std::string expected;
  };
  // The long rows place an escape after 1000 plain bytes and a multibyte sequence between 13-byte
  // ASCII runs, so unescaping and UTF-8 checks hold across long plain stretches.
  const std::vector<Row> rows = {
      {"plain", R"("F24")", "F24"},
      {"empty", R"("")", ""},
      {"simple escapes", R"("\"\\\/\b\f\n\r\t")", "\"\\/\b\f\n\r\t"},
      {"basic plane escape", R"("\u00e9\u20AC")", "\xc3\xa9\xe2\x82\xac"},
      {"NUL escape", R"("a\u0000b")", std::string("a\0b", 3)},
      {"surrogate pair", R"("\uD83D\uDE00")", "\xf0\x9f\x98\x80"},
      {"raw UTF-8 of every length", "\"\x41\xc3\xa9\xe2\x82\xac\xf0\x9f\x98\x80\"",
       "A\xc3\xa9\xe2\x82\xac\xf0\x9f\x98\x80"},
      {"long run with escape at the end", "\"" + std::string(1000, 'x') + "\\n\"",
       std::string(1000, 'x') + "\n"},
      {"non-ASCII inside a long run", "\"" + std::string(13, 'a') + "\xc3\xa9" +
                                          std::string(13, 'b') + "\"",
       std::string(13, 'a') + "\xc3\xa9" + std::string(13, 'b')},
  };
  for (const auto& row : rows) {
    auto value = parse_value(row.input);
    ASSERT_TRUE(value.has_value()) << row.description << ": " << value.error().text();
    ASSERT_TRUE(value->is_string()) << row.description;
    EXPECT_EQ(value->as_string(), row.expected) << row.description;
  }
}

TEST(JsonReaderTest, GenericObjectsKeepOneValuePerKeyInByteOrder) {
  // Repeated keys are accepted here, unlike in the job payload. The later "a" wins, and iteration
  // follows key bytes, so uppercase B comes before a and b.
  auto value = parse_value(R"({"b":1,"a":2,"B":3,"a":4})");
  ASSERT_TRUE(value.has_value());
  std::vector<std::string> keys;
  for (const auto& [key, member] : value->as_object()) keys.push_back(key);
  EXPECT_EQ(keys, (std::vector<std::string>{"B", "a", "b"}));
  ASSERT_NE(value->find("a"), nullptr);
  EXPECT_EQ(value->find("a")->as_number(), Number::unsigned_integer(4));
  EXPECT_EQ(value->find("c"), nullptr);
}

}  // namespace
}  // namespace quorvane::json
