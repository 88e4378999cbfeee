/*
 * Tests AppSettings in three JSON shapes. The first is stored text, written by
 * app_settings_to_json and read by parse_app_settings. The second is a json::Value, built by
 * app_settings_to_value and read by deserialize_app_settings_map. The third is a positional
 * ten-element array, accepted by parse_app_settings and by deserialize_app_settings_seq. Stored
 * text keeps declaration order and writes each float at its shortest, while the value form sorts
 * keys and widens floats to double. The stored-text parser reports each fault with the line and
 * column where it stopped, whereas the value readers report the same kinds of fault with no
 * position.
 */
#include "store/settings_json.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "json/value.h"
#include "json/writer.h"

namespace quorvane {
namespace {

// Stored text of a default-constructed AppSettings, members in declaration order.
const std::string kDefaultsLine =
    R"({"printerName":null,"paperWidthIn":2.0,"paperHeightIn":1.0,"dpi":203,"offsetXMm":0.0,)"
    R"("offsetYMm":0.0,"scalePercent":100.0,"logoData":null,"paused":false,)"
    R"("prefixes":["A","B","C","D","E","F","G"]})";

// The same defaults rendered through the value form, keys sorted.
const std::string kDefaultsValueLine =
    R"({"dpi":203,"logoData":null,"offsetXMm":0.0,"offsetYMm":0.0,"paperHeightIn":1.0,)"
    R"("paperWidthIn":2.0,"paused":false,"prefixes":["A","B","C","D","E","F","G"],)"
    R"("printerName":null,"scalePercent":100.0})";

// One element per member, in declaration order; the array readers need exactly ten.
const std::string kDefaultsArray =
    R"([null,2.0,1.0,203,0.0,0.0,100.0,null,false,["A","B","C","D","E","F","G"]])";

std::string stored(const AppSettings& settings) {
  std::string out;
  // The function appends to out rather than replacing it, as the "x" prefix case below relies on.
  app_settings_to_json(settings, out);
  return out;
}

std::string value_form(const AppSettings& settings) {
  return json::to_compact(app_settings_to_value(settings));
}

// Chosen so that floats with no exact binary form, a negative zero and a text needing escapes all
// go through each form.
AppSettings p21_settings() {
  AppSettings settings;
  settings.printerName = "p21:COM3";
  settings.paperWidthIn = 1.5748031F;
  settings.paperHeightIn = 0.5511811F;
  settings.offsetXMm = 1e-7F;
  settings.offsetYMm = -0.0F;
  settings.scalePercent = 102.5F;
  settings.logoData = "data:image/svg+xml,<svg/>\"\\\n";
  settings.paused = true;
  settings.prefixes = {"F", "\xc3\x89"};
  return settings;
}

// The default line with one member's text replaced, e.g. "\"dpi\":203" by "\"DPI\":203".
std::string defaults_with(const std::string& member, const std::string& replacement) {
  std::string text = kDefaultsLine;
  // Only the first occurrence is replaced. The member text must be present, because find returning
  // npos would make replace throw.
  const auto at = text.find(member);
  text.replace(at, member.size(), replacement);
  return text;
}

std::string at_end(const std::string& message, const std::string& text) {
  // On one-line text, a column equal to the length is the last character, e.g. a 40-character text
  // gives column 40.
  return message + " at line 1 column " + std::to_string(text.size());
}

TEST(SettingsJsonTest, DefaultsAreWrittenInEachForm) {
  EXPECT_EQ(stored(AppSettings{}), kDefaultsLine);
  EXPECT_EQ(value_form(AppSettings{}), kDefaultsValueLine);

  std::string page = "[";
  json::Writer writer(page);
  // The settings are written as a member of an object the writer is already building. The leading
  // "[" was put in the buffer by hand and is left as it is.
  writer.begin_object();
  writer.key("settings");
  serialize_app_settings(writer, AppSettings{});
  writer.key("next");
  writer.null();
  writer.end_object();
  EXPECT_EQ(page, "[{\"settings\":" + kDefaultsLine + ",\"next\":null}");

  std::string appended = "x";
  app_settings_to_json(AppSettings{}, appended);
  EXPECT_EQ(appended, "x" + kDefaultsLine);
}

TEST(SettingsJsonTest, SinglePrecisionRealsAreWrittenShortestOrWidened) {
  const AppSettings settings = p21_settings();
  // Stored text prints each float with the fewest digits that read back as the same float.
  EXPECT_EQ(stored(settings),
            R"({"printerName":"p21:COM3","paperWidthIn":1.5748031,"paperHeightIn":0.5511811,)"
            R"("dpi":203,"offsetXMm":1e-7,"offsetYMm":-0.0,"scalePercent":102.5,)"
            R"("logoData":"data:image/svg+xml,<svg/>\"\\\n","paused":true,)"
            "\"prefixes\":[\"F\",\"\xc3\x89\"]}");
  // The value form carries each float widened to double, so the exact binary value shows: 1e-7F
  // becomes 1.0000000116860974e-7. Values that are exact, like 102.5 and -0.0, print the same in
  // both forms.
  EXPECT_EQ(value_form(settings),
            R"({"dpi":203,"logoData":"data:image/svg+xml,<svg/>\"\\\n",)"
            R"("offsetXMm":1.0000000116860974e-7,"offsetYMm":-0.0,)"
            R"("paperHeightIn":0.5511810779571533,"paperWidthIn":1.574803113937378,)"
            "\"paused\":true,\"prefixes\":[\"F\",\"\xc3\x89\"],"
            R"("printerName":"p21:COM3","scalePercent":102.5})");
}

TEST(SettingsJsonTest, StoredTextReadsBackAsTheSameRecord) {
  std::vector<AppSettings> records = {AppSettings{}, p21_settings()};
  AppSettings extremes;
  // Empty strings must stay distinct from null, and the limits of float and uint32 must survive
  // the round trip.
  extremes.printerName = "";
  extremes.logoData = "";
  extremes.paperWidthIn = std::numeric_limits<float>::max();
  extremes.paperHeightIn = std::numeric_limits<float>::denorm_min();
  extremes.offsetXMm = 0.1F;
  extremes.offsetYMm = -3.0F;
  extremes.scalePercent = 95.00001F;
  extremes.dpi = std::numeric_limits<std::uint32_t>::max();
  extremes.prefixes = {};
  records.push_back(extremes);
  for (const auto& record : records) {
    const std::string text = stored(record);
    auto read = parse_app_settings(text);
    ASSERT_TRUE(read.has_value()) << text << ": " << read.error().text();
    EXPECT_EQ(*read, record) << text;
    // Negative zero compares equal to zero, so its sign is checked separately.
    EXPECT_EQ(std::signbit(read->offsetYMm), std::signbit(record.offsetYMm)) << text;

    auto from_value = deserialize_app_settings_map(app_settings_to_value(record));
    ASSERT_TRUE(from_value.has_value()) << text;
    EXPECT_EQ(*from_value, record) << text;
  }
}

TEST(SettingsJsonTest, NumbersAreRoundedToSinglePrecisionOnReading) {
  struct Row {
    const char* description;
    std::string text;  // the value of paperWidthIn
    float expected;
  };
  // 1152921573326323713 is 2^60 + 2^36 + 1, just past the halfway point between the floats 2^60
  // and 2^60 + 2^37. Rounding from the exact integer gives the upper one, 0x1.000002p60, whereas a
  // double would first land on the halfway point and then tie to even downward. The fraction case
  // expects the double path instead. Its value lies just above 1 + 2^-24, halfway between 1 and
  // the next float; the double drops the excess, and the tie then rounds to 1.0.
  const std::vector<Row> rows = {
      {"integer", "2", 2.0F},
      {"negative integer", "-3", -3.0F},
      {"double", "0.1", 0.1F},
      {"integer rounded from its exact value", "1152921573326323713", 0x1.000002p60F},
      {"fraction rounded through the double", "1.0000000596046447753906258", 1.0F},
      {"beyond single precision", "1e39", std::numeric_limits<float>::infinity()},
      {"beyond single precision, negative", "-1e39", -std::numeric_limits<float>::infinity()},
      {"just above the largest float", "3.4028235e38", std::numeric_limits<float>::max()},
      {"below the smallest float", "1e-50", 0.0F},
      {"integer beyond 64 bits", "36893488147419103232", 36893488147419103232.0F},
  };
  for (const auto& row : rows) {
    // Only paperWidthIn changes; every other member keeps its default.
    auto read = parse_app_settings(defaults_with("\"paperWidthIn\":2.0", "\"paperWidthIn\":" + row.text));
    ASSERT_TRUE(read.has_value()) << row.description << ": " << read.error().text();
    EXPECT_EQ(read->paperWidthIn, row.expected) << row.description;
  }
}

TEST(SettingsJsonTest, InfiniteRealsAreWrittenAsNull) {
  // 1e39 is beyond float range and reads as infinity. Writing it back gives null in both output
  // forms rather than a number.
  auto read = parse_app_settings(defaults_with("\"offsetXMm\":0.0", "\"offsetXMm\":1e39"));
  ASSERT_TRUE(read.has_value()) << read.error().text();
  EXPECT_TRUE(std::isinf(read->offsetXMm));
  EXPECT_EQ(stored(*read), defaults_with("\"offsetXMm\":0.0", "\"offsetXMm\":null"));
  EXPECT_NE(value_form(*read).find("\"offsetXMm\":null"), std::string::npos);
}

TEST(SettingsJsonTest, OptionalTextsDistinguishAbsentFromEmpty) {
  // Removing the member and its comma leaves printerName absent, the same as an explicit null.
  // Only a string makes it present, even an empty one.
  auto left_out = parse_app_settings(defaults_with("\"printerName\":null,", ""));
  ASSERT_TRUE(left_out.has_value()) << left_out.error().text();
  EXPECT_FALSE(left_out->printerName.has_value());

  auto empty = parse_app_settings(defaults_with("\"printerName\":null", "\"printerName\":\"\""));
  ASSERT_TRUE(empty.has_value());
  EXPECT_EQ(empty->printerName, std::optional<std::string>(""));

  auto logo = parse_app_settings(defaults_with("\"logoData\":null", "\"logoData\":\"data:\\u00e9\""));
  ASSERT_TRUE(logo.has_value());
  EXPECT_EQ(logo->logoData, std::optional<std::string>("data:\xc3\xa9"));

  auto no_logo = parse_app_settings(defaults_with(",\"logoData\":null", ""));
  ASSERT_TRUE(no_logo.has_value());
  EXPECT_EQ(*no_logo, AppSettings{});
}

TEST(SettingsJsonTest, OutOfRangeValuesAreStillRead) {
  // The rules are applied only when settings are stored.
  auto read = parse_app_settings(defaults_with("\"dpi\":203", "\"dpi\":5"));
  ASSERT_TRUE(read.has_value());
  EXPECT_EQ(read->dpi, 5U);
  auto largest = parse_app_settings(defaults_with("\"dpi\":203", "\"dpi\":4294967295"));
  ASSERT_TRUE(largest.has_value());
  EXPECT_EQ(largest->dpi, 4294967295U);
  auto prefixes = parse_app_settings(defaults_with("[\"A\",\"B\",\"C\",\"D\",\"E\",\"F\",\"G\"]", "[]"));
  ASSERT_TRUE(prefixes.has_value());
  EXPECT_TRUE(prefixes->prefixes.empty());
}

TEST(SettingsJsonTest, StoredTextFaultsNameTheValueAndPosition) {
  struct Row {
    const char* description;
    std::string input;
    std::string expected;
  };
  // Each column is the 1-based position of the last character read when the fault was found; in
  // {"dpi":-1}, for example, the 1 sits at column 9. Integers that fit 64 bits are checked against
  // the u32 range, while 18446744073709551616 is reported as the double it was read as. A repeated
  // key is caught at its closing quote, before its value, so "paused":7 never gets a type error.
  // Empty input gives column 0.
  const std::vector<Row> rows = {
      {"dpi with a fraction", R"({"dpi":203.0})",
       "invalid type: floating point `203.0`, expected u32 at line 1 column 12"},
      {"negative dpi", R"({"dpi":-1})",
       "invalid value: integer `-1`, expected u32 at line 1 column 9"},
      {"dpi above 32 bits", R"({"dpi":4294967296})",
       "invalid value: integer `4294967296`, expected u32 at line 1 column 17"},
      {"dpi beyond 64 bits", R"({"dpi":18446744073709551616})",
       "invalid type: floating point `1.8446744073709552e+19`, expected u32 at line 1 column 27"},
      {"dpi as string", R"({"dpi":"203"})",
       "invalid type: string \"203\", expected u32 at line 1 column 12"},
      {"dpi as array", R"({"dpi":[203]})",
       "invalid type: sequence, expected u32 at line 1 column 7"},
      {"dpi as object after blanks", "{\"dpi\":  {}}",
       "invalid type: map, expected u32 at line 1 column 9"},
      {"dpi malformed", R"({"dpi":2x})", "expected `,` or `}` at line 1 column 9"},
      {"dpi as misspelt word", R"({"dpi":tru})", "expected ident at line 1 column 11"},
      {"paused as integer", R"({"paused":0})",
       "invalid type: integer `0`, expected a boolean at line 1 column 11"},
      {"paused as null", R"({"paused":null})",
       "invalid type: null, expected a boolean at line 1 column 14"},
      {"prefixes as string", R"({"prefixes":"A"})",
       "invalid type: string \"A\", expected a sequence at line 1 column 15"},
      {"prefix not a string", R"({"prefixes":["A",1]})",
       "invalid type: integer `1`, expected a string at line 1 column 18"},
      {"prefix list unterminated", R"({"prefixes":["A")", "EOF while parsing a list at line 1 column 16"},
      {"printer as number", R"({"printerName":5})",
       "invalid type: integer `5`, expected a string at line 1 column 16"},
      {"logo as boolean", R"({"logoData":true})",
       "invalid type: boolean `true`, expected a string at line 1 column 16"},
      {"real as string with escape", R"({"paperWidthIn":"2\t"})",
       "invalid type: string \"2\\t\", expected f32 at line 1 column 21"},
      {"real as null", R"({"paperWidthIn":null})",
       "invalid type: null, expected f32 at line 1 column 20"},
      {"real out of double range", R"({"paperWidthIn":1e400})",
       "number out of range at line 1 column 21"},
      {"repeated field", R"({"dpi":203,"dpi":203})", "duplicate field `dpi` at line 1 column 16"},
      {"repeated field before blanks", "{\"dpi\":203,\"dpi\"  \n :x}",
       "duplicate field `dpi` at line 2 column 1"},
      {"repeated optional field", R"({"printerName":null,"printerName":null})",
       "duplicate field `printerName` at line 1 column 33"},
      {"repeated field wins over its bad value", R"({"paused":true,"paused":7})",
       "duplicate field `paused` at line 1 column 23"},
      {"empty object", "{}", "missing field `paperWidthIn` at line 1 column 2"},
      {"empty object spread out", "{\n}\n", "missing field `paperWidthIn` at line 2 column 1"},
      {"unknown member, then missing fields", R"({"x":[1,{"y":null}]})",
       "missing field `paperWidthIn` at line 1 column 20"},
      {"missing comma", R"({"dpi":203 "x":1})", "expected `,` or `}` at line 1 column 12"},
      {"key not a string", R"({dpi:203})", "key must be a string at line 1 column 2"},
      {"trailing comma in record", R"({"paused":true,})", "trailing comma at line 1 column 16"},
      {"unterminated record", R"({"paused":true)", "EOF while parsing an object at line 1 column 14"},
      {"number", "5", "invalid type: integer `5`, expected struct AppSettings at line 1 column 1"},
      {"string", R"("x")", "invalid type: string \"x\", expected struct AppSettings at line 1 column 3"},
      {"null", " null", "invalid type: null, expected struct AppSettings at line 1 column 5"},
      {"empty", "", "EOF while parsing a value at line 1 column 0"},
      {"not JSON", "profile", "expected value at line 1 column 1"},
      {"empty array", "[]",
       "invalid length 0, expected struct AppSettings with 10 elements at line 1 column 2"},
      {"array element of wrong type", R"([null,"2"])",
       "invalid type: string \"2\", expected f32 at line 1 column 9"},
  };
  for (const auto& row : rows) {
    auto read = parse_app_settings(row.input);
    ASSERT_FALSE(read.has_value()) << row.description;
    EXPECT_EQ(read.error().text(), row.expected) << row.description;
  }
}

TEST(SettingsJsonTest, MissingFieldsAreNamedInDeclarationOrderAfterTheClosingBrace) {
  struct Row {
    const char* description;
    std::string input;
    std::string expected;
  };
  const std::string without_dpi = defaults_with("\"dpi\":203,", "");
  const std::string other_case = defaults_with("\"dpi\":203", "\"DPI\":203");
  const std::string without_paused = defaults_with(",\"paused\":false", "");
  std::string without_both = without_dpi;
  // 15 is the length of the paused member with its leading comma.
  without_both.erase(without_both.find(",\"paused\":false"), 15);
  // Missing fields are reported at the closing brace, which is the last character here, and only
  // the first missing member in declaration order is named, so dropping both names dpi. Keys match
  // case-sensitively, so "DPI" is an unknown member and dpi is missing.
  const std::vector<Row> rows = {
      {"dpi left out", without_dpi, at_end("missing field `dpi`", without_dpi)},
      {"dpi in other case", other_case, at_end("missing field `dpi`", other_case)},
      {"paused left out", without_paused, at_end("missing field `paused`", without_paused)},
      {"dpi and paused left out", without_both, at_end("missing field `dpi`", without_both)},
  };
  for (const auto& row : rows) {
    auto read = parse_app_settings(row.input);
    ASSERT_FALSE(read.has_value()) << row.description;
    EXPECT_EQ(read.error().text(), row.expected) << row.description;
  }
}

TEST(SettingsJsonTest, UnknownMembersAreSkippedWithinTheNestingBudget) {
  const std::string nested_value = R"({"a":[1,2,{"b":[null,"\u00e9"]}],"c":{}})";
  // Unknown members, nested values included, are read past and ignored, leaving the defaults.
  auto read = parse_app_settings(defaults_with("{", "{\"extra\":" + nested_value + ",\"more\":[],"));
  ASSERT_TRUE(read.has_value()) << read.error().text();
  EXPECT_EQ(*read, AppSettings{});

  // The record is the first level: 126 more inside an unknown member are fine, 127 are not.
  const auto with_depth = [](std::size_t depth) {
    // `{"deep":` takes 8 columns, so with 127 brackets the refused one sits at column 8 + 127 =
    // 135.
    return defaults_with("{", "{\"deep\":" + std::string(depth, '[') + std::string(depth, ']') + ",");
  };
  EXPECT_TRUE(parse_app_settings(with_depth(126)).has_value());
  auto refused = parse_app_settings(with_depth(127));
  ASSERT_FALSE(refused.has_value());
  EXPECT_EQ(refused.error().text(), "recursion limit exceeded at line 1 column 135");

  // Skipped values are still checked for syntax; the fault points at the ] after the comma, column
  // 9.
  auto bad_skipped = parse_app_settings(defaults_with("{", "{\"x\":[1,],"));
  ASSERT_FALSE(bad_skipped.has_value());
  EXPECT_EQ(bad_skipped.error().text(), "trailing comma at line 1 column 9");
}

TEST(SettingsJsonTest, StoredTextMayOnlyBeFollowedByWhiteSpace) {
  // White space is allowed before and after the record. Other text after it fails at that text,
  // and a second record fails at its opening brace, one past the first.
  EXPECT_TRUE(parse_app_settings(kDefaultsLine + " \t\r\n").has_value());
  EXPECT_TRUE(parse_app_settings("\n " + kDefaultsLine).has_value());
  auto trailing = parse_app_settings(kDefaultsLine + " x");
  ASSERT_FALSE(trailing.has_value());
  EXPECT_EQ(trailing.error().text(), at_end("trailing characters", kDefaultsLine + " x"));
  auto second = parse_app_settings(kDefaultsLine + kDefaultsLine);
  ASSERT_FALSE(second.has_value());
  EXPECT_EQ(second.error().text(),
            "trailing characters at line 1 column " + std::to_string(kDefaultsLine.size() + 1));
}

TEST(SettingsJsonTest, StoredTextArrayFormHasExactlyTenElements) {
  auto read = parse_app_settings(kDefaultsArray);
  ASSERT_TRUE(read.has_value()) << read.error().text();
  EXPECT_EQ(*read, AppSettings{});

  const std::string nine = R"([null,2.0,1.0,203,0.0,0.0,100.0,null,false])";
  const std::string ten_open = R"([null,2.0,1.0,203,0.0,0.0,100.0,null,false,[])";
  struct Row {
    const char* description;
    std::string input;
    std::string expected;
  };
  // After the tenth element, a comma followed by a value or by nothing counts as trailing
  // characters, a comma followed by ] is a trailing comma, and text ending early is EOF.
  const std::vector<Row> rows = {
      {"nine elements", nine,
       at_end("invalid length 9, expected struct AppSettings with 10 elements", nine)},
      {"eleven elements", ten_open + ",1]",
       "trailing characters at line 1 column " + std::to_string(ten_open.size() + 2)},
      {"ten elements and a comma", ten_open + ",]",
       "trailing comma at line 1 column " + std::to_string(ten_open.size() + 2)},
      {"ten elements, comma, end", ten_open + ",",
       "trailing characters at line 1 column " + std::to_string(ten_open.size() + 1)},
      {"ten elements, no end", ten_open, at_end("EOF while parsing a list", ten_open)},
  };
  for (const auto& row : rows) {
    auto result = parse_app_settings(row.input);
    ASSERT_FALSE(result.has_value()) << row.description;
    EXPECT_EQ(result.error().text(), row.expected) << row.description;
  }
}

// On a parse failure, the test is marked failed and a default json::Value is returned, so the
// reader under test still gets something to reject.
json::Value value_of(const std::string& text) {
  auto value = json::parse_value(text);
  EXPECT_TRUE(value.has_value()) << text;
  return value ? *value : json::Value();
}

TEST(SettingsJsonTest, PageArgumentIsReadInKeyOrderWithoutPositions) {
  // The value readers take an already parsed json::Value, so their errors carry no line and
  // column.
  auto object = deserialize_app_settings_map(value_of(kDefaultsLine));
  ASSERT_TRUE(object.has_value()) << object.error().text();
  EXPECT_EQ(*object, AppSettings{});
  auto array = deserialize_app_settings_seq(value_of(kDefaultsArray));
  ASSERT_TRUE(array.has_value()) << array.error().text();
  EXPECT_EQ(*array, AppSettings{});

  struct Row {
    const char* description;
    bool as_object;
    std::string input;
    std::string expected;
  };
  // Keys are visited in sorted order, so dpi is checked before paused whatever their order in the
  // text. A repeated key keeps only its later value, so paused:0 followed by the default false
  // reads fine. An empty expected text marks a case that must succeed. Eleven elements here give
  // "expected fewer elements" rather than trailing characters.
  const std::vector<Row> rows = {
      {"key order decides the first fault", true, R"({"paused":0,"dpi":"x"})",
       "invalid type: string \"x\", expected u32"},
      {"a later duplicate replaced the first", true,
       defaults_with("{", "{\"paused\":0,") , ""},
      {"missing field", true, R"({"x":1})", "missing field `paperWidthIn`"},
      {"eleven elements", false, R"([null,2.0,1.0,203,0.0,0.0,100.0,null,false,[],7])",
       "invalid length 11, expected fewer elements in array"},
      {"nine elements", false, R"([null,2.0,1.0,203,0.0,0.0,100.0,null,false])",
       "invalid length 9, expected struct AppSettings with 10 elements"},
      {"array given to the object reader", true, kDefaultsArray,
       "invalid type: sequence, expected struct AppSettings"},
      {"object given to the array reader", false, kDefaultsLine,
       "invalid type: map, expected struct AppSettings"},
      {"number given to the object reader", true, "1.5",
       "invalid type: floating point `1.5`, expected struct AppSettings"},
  };
  for (const auto& row : rows) {
    const json::Value value = value_of(row.input);
    // Each row picks the object reader or the array reader, so a value of the other shape is
    // rejected by type.
    auto read = row.as_object ? deserialize_app_settings_map(value) : deserialize_app_settings_seq(value);
    if (row.expected.empty()) {
      EXPECT_TRUE(read.has_value()) << row.description << ": " << read.error().text();
    } else {
      ASSERT_FALSE(read.has_value()) << row.description;
      EXPECT_EQ(read.error().text(), row.expected) << row.description;
    }
  }
}

}  // namespace
}  // namespace quorvane
