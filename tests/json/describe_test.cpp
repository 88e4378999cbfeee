#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "json/describe.h"
#include "json/messages.h"

namespace quorvane::json {
namespace {

TEST(JsonDescribeTest, FoundValuesAreNamedAsMessagesShowThem) {
  struct Row {
    const char* description;
    Found found;
    std::string expected;
  };
  // Reals keep a fraction or exponent, so 203.0 keeps its .0. Per these rows, 0.00001 and 1e15
  // print plainly while 0.000001 and 1e16 switch to exponent form, written unpadded as 1e-6 and
  // 1e+16. Negative zero keeps its sign, and the widened single prints the digits of the double it
  // became, not those of the float.
  const std::vector<Row> rows = {
      {"null", Found::null(), "null"},
      {"true", Found::of_bool(true), "boolean `true`"},
      {"false", Found::of_bool(false), "boolean `false`"},
      {"unsigned", Found::of_number(Number::unsigned_integer(5)), "integer `5`"},
      {"largest unsigned", Found::of_number(Number::unsigned_integer(18446744073709551615ULL)),
       "integer `18446744073709551615`"},
      {"negative", Found::of_number(Number::signed_integer(-1)), "integer `-1`"},
      {"integral double", Found::of_number(Number::real(203.0)), "floating point `203.0`"},
      {"one", Found::of_number(Number::real(1.0)), "floating point `1.0`"},
      {"half", Found::of_number(Number::real(0.5)), "floating point `0.5`"},
      {"negative zero", Found::of_number(Number::real(-0.0)), "floating point `-0.0`"},
      {"smallest plain", Found::of_number(Number::real(0.00001)), "floating point `0.00001`"},
      {"below plain range", Found::of_number(Number::real(0.000001)), "floating point `1e-6`"},
      {"largest plain", Found::of_number(Number::real(1e15)),
       "floating point `1000000000000000.0`"},
      {"above plain range", Found::of_number(Number::real(1e16)), "floating point `1e+16`"},
      {"fraction with exponent", Found::of_number(Number::real(1.5e-7)),
       "floating point `1.5e-7`"},
      {"widened single", Found::of_number(Number::real(static_cast<double>(1.5748031F))),
       "floating point `1.574803113937378`"},
      {"string", Found::of_string("F24"), "string \"F24\""},
      {"string with quote and backslash", Found::of_string("a\"b\\c"),
       "string \"a\\\"b\\\\c\""},
      {"string with tab, line feed, carriage return, NUL",
       Found::of_string(std::string_view("\t\n\r\0", 4)), "string \"\\t\\n\\r\\0\""},
      {"string with other controls", Found::of_string("\x01\x1f\x7f"),
       "string \"\\u{1}\\u{1f}\\u{7f}\""},
      {"string with C1 controls", Found::of_string("\xc2\x80\xc2\x9f"),
       "string \"\\u{80}\\u{9f}\""},
      {"visible non-ASCII kept", Found::of_string("\xc2\xa0\xc3\xa9\xe2\x80\x93/'"),
       "string \"\xc2\xa0\xc3\xa9\xe2\x80\x93/'\""},
      {"bytes that are not UTF-8 kept", Found::of_string("\xc2" "A\x80\xc2"),
       "string \"\xc2" "A\x80\xc2\""},
      {"array", Found::sequence(), "sequence"},
      {"object", Found::map(), "map"},
  };
  for (const auto& row : rows) {
    EXPECT_EQ(describe(row.found), row.expected) << row.description;
  }
}

// Each builder fills the caller's expectation phrase into a fixed template. elements_in_sequence
// makes such a phrase, using the singular 'element' only for 1.
TEST(JsonDescribeTest, MessageTemplatesFillTheirParts) {
  EXPECT_EQ(invalid_type(Found::of_bool(true), "u32").text(),
            "invalid type: boolean `true`, expected u32");
  EXPECT_EQ(invalid_value(Found::of_number(Number::signed_integer(-1)), "u8").text(),
            "invalid value: integer `-1`, expected u8");
  EXPECT_EQ(invalid_length(9, "struct AppSettings with 10 elements").text(),
            "invalid length 9, expected struct AppSettings with 10 elements");
  EXPECT_EQ(missing_field("dpi").text(), "missing field `dpi`");
  EXPECT_EQ(duplicate_field("type").text(), "duplicate field `type`");
  EXPECT_EQ(unknown_variant("bogus", "one of `a`, `b`").text(),
            "unknown variant `bogus`, expected one of `a`, `b`");
  EXPECT_EQ(elements_in_sequence(1), "1 element in sequence");
  EXPECT_EQ(elements_in_sequence(7), "7 elements in sequence");
  // A built error has no position until one is set, so its text is the message alone.
  EXPECT_FALSE(missing_field("dpi").position.has_value());
}

TEST(JsonDescribeTest, ErrorTextAddsThePosition) {
  // Position is given as line then column and printed as stored.
  EXPECT_EQ((Error{"trailing characters", Position{3, 7}}).text(),
            "trailing characters at line 3 column 7");
  EXPECT_EQ((Error{"missing field `x`", std::nullopt}).text(), "missing field `x`");
}

}  // namespace
}  // namespace quorvane::json
