/*
 * Tests the JSON output layer: escaping in append_quoted, number text from append_real32 and
 * append_real64, the streaming Writer's commas and colons, and to_compact and to_pretty on Value
 * trees, ending with a round trip through parse_value. Each table test appends into a fresh string
 * per row and names the row on failure. sample() builds one nested tree that the last three tests
 * share.
 */
#include <gtest/gtest.h>

#include <limits>
#include <string>
#include <vector>

#include "json/escape.h"
#include "json/real_format.h"
#include "json/value.h"
#include "json/writer.h"

namespace quorvane::json {
namespace {

TEST(JsonWriterTest, StringsAreEscapedOneWay) {
  struct Row {
    const char* description;
    std::string input;
    std::string expected;
  };
  const std::vector<Row> rows = {
      {"plain", "F24", "\"F24\""},
      {"quote and backslash", "a\"b\\c", R"("a\"b\\c")"},
      {"named controls", "\b\t\n\f\r", R"("\b\t\n\f\r")"},
      {"other controls", std::string("\x00\x01\x1f", 3), R"("\u0000\u0001\u001f")"},
      {"delete, slash and non-ASCII unchanged", "\x7f/\xc3\xa9\xe2\x80\x93",
       "\"\x7f/\xc3\xa9\xe2\x80\x93\""},
      {"data URL", "data:image/png;base64,AA==", "\"data:image/png;base64,AA==\""},
  };
  for (const auto& row : rows) {
    std::string out;
    append_quoted(out, row.input);
    EXPECT_EQ(out, row.expected) << row.description;
  }
}

TEST(JsonWriterTest, SinglePrecisionRealsUseTheirShortestText) {
  struct Row {
    float input;
    const char* expected;
  };
  // The rows mark where plain form turns into exponent form: 0.000001 stays plain while 1e-7 does
  // not, and 1e12 stays plain while 1e13 becomes 1e+13. Whole numbers keep a trailing .0, and the
  // sign of -0.0 is kept.
  const std::vector<Row> rows = {
      {2.0F, "2.0"},
      {100.0F, "100.0"},
      {1.5748031F, "1.5748031"},
      {0.5511811F, "0.5511811"},
      {0.000001F, "0.000001"},
      {1e-7F, "1e-7"},
      {1.5e-7F, "1.5e-7"},
      {1e13F, "1e+13"},
      {1000000000000.0F, "1000000000000.0"},
      {123456.79F, "123456.79"},
      {0.0F, "0.0"},
      {-0.0F, "-0.0"},
      {-2.5F, "-2.5"},
      {std::numeric_limits<float>::max(), "3.4028235e+38"},
      {std::numeric_limits<float>::infinity(), "null"},
      {-std::numeric_limits<float>::infinity(), "null"},
      {std::numeric_limits<float>::quiet_NaN(), "null"},
  };
  for (const auto& row : rows) {
    std::string out;
    append_real32(out, row.input);
    EXPECT_EQ(out, row.expected) << row.expected;
  }
}

TEST(JsonWriterTest, DoublePrecisionRealsUseTheirShortestText) {
  struct Row {
    double input;
    const char* expected;
  };
  // Doubles switch form at different places than floats: 0.00001 is plain but 1e-6 is not, and
  // 9999999999999998.0 is plain while 1e16 takes an exponent. A float widened to double prints
  // every digit the double needs, as in 1.574803113937378.
  const std::vector<Row> rows = {
      {2.0, "2.0"},
      {static_cast<double>(1.5748031F), "1.574803113937378"},
      {static_cast<double>(0.5511811F), "0.5511810779571533"},
      {0.00001, "0.00001"},
      {0.000001, "1e-6"},
      {1.5e-7, "1.5e-7"},
      {1e15, "1000000000000000.0"},
      {9999999999999998.0, "9999999999999998.0"},
      {1e16, "1e+16"},
      {1.25e300, "1.25e+300"},
      {0.1, "0.1"},
      {-0.0, "-0.0"},
      {std::numeric_limits<double>::infinity(), "null"},
      {std::numeric_limits<double>::quiet_NaN(), "null"},
  };
  for (const auto& row : rows) {
    std::string out;
    append_real64(out, row.input);
    EXPECT_EQ(out, row.expected) << row.expected;
  }
}

TEST(JsonWriterTest, CompactWriterPlacesCommasAndColons) {
  // The writer appends after content already in the target string and does not replace it.
  std::string out = "prefix:";
  Writer writer(out);
  writer.begin_object();
  writer.key("a");
  writer.begin_array();
  writer.unsigned_integer(1);
  writer.signed_integer(-2);
  writer.begin_object();
  writer.end_object();
  writer.begin_array();
  writer.end_array();
  writer.null();
  writer.end_array();
  writer.key("b");
  writer.optional_string(std::nullopt);
  writer.key("c");
  writer.optional_string(std::string("x"));
  writer.key("d");
  writer.boolean(true);
  writer.key("e");
  writer.real32(std::numeric_limits<float>::infinity());
  writer.key("f");
  writer.real64(0.5);
  writer.end_object();
  EXPECT_EQ(out, R"(prefix:{"a":[1,-2,{},[],null],"b":null,"c":"x","d":true,"e":null,"f":0.5})");
}

// Keys are inserted as b, a, c, d, so the output order shows sorting rather than insertion order.
// c holds an infinity that must come out as null.
Value sample() {
  Value::Object inner;
  inner.emplace("z", Value::array({}));
  inner.emplace("y", Value::object({}));
  Value::Object object;
  object.emplace("b", Value::array({Value::unsigned_integer(1), Value::string("t\"")}));
  object.emplace("a", Value::object(std::move(inner)));
  object.emplace("c", Value::real(std::numeric_limits<double>::infinity()));
  object.emplace("d", Value::signed_integer(-7));
  return Value::object(std::move(object));
}

TEST(JsonWriterTest, ValuesAreWrittenWithKeysInByteOrder) {
  EXPECT_EQ(to_compact(sample()), R"({"a":{"y":{},"z":[]},"b":[1,"t\""],"c":null,"d":-7})");
  EXPECT_EQ(to_compact(Value::optional_string(std::nullopt)), "null");
  EXPECT_EQ(to_compact(Value::boolean(false)), "false");
}

// Nested containers open on the key's line and close at the parent's indent. Empty containers stay
// on one line as {} and [], and a space follows each colon.
TEST(JsonWriterTest, PrettyFormIndentsByTwoSpaces) {
  EXPECT_EQ(to_pretty(sample()),
            "{\n"
            "  \"a\": {\n"
            "    \"y\": {},\n"
            "    \"z\": []\n"
            "  },\n"
            "  \"b\": [\n"
            "    1,\n"
            "    \"t\\\"\"\n"
            "  ],\n"
            "  \"c\": null,\n"
            "  \"d\": -7\n"
            "}");
  EXPECT_EQ(to_pretty(Value::array({})), "[]");
  EXPECT_EQ(to_pretty(Value::object({})), "{}");
  EXPECT_EQ(to_pretty(Value::string("x")), "\"x\"");
}

TEST(JsonWriterTest, WrittenValuesReadBackEqual) {
  const Value value = sample();
  auto read = parse_value(to_compact(value));
  ASSERT_TRUE(read.has_value());
  Value expected = value;
  // The infinity in c is written as null, so it reads back as a null value; the expected tree is
  // the original with that one entry replaced.
  expected.as_object()["c"] = Value::null();
  EXPECT_EQ(*read, expected);
  auto pretty = parse_value(to_pretty(value));
  ASSERT_TRUE(pretty.has_value());
  EXPECT_EQ(*pretty, expected);
}

}  // namespace
}  // namespace quorvane::json
