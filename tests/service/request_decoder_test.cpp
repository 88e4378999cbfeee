/*
 * Checks parse_native_request, which turns a request body into one NativeRequest alternative, and
 * the exact error text it gives for each way a body can be wrong. A request is either an object
 * whose "type" member names the variant, placed first or last, or an array with the tag first and
 * the other members after it in a fixed order. Scanning faults carry a line and column, while
 * faults in member values and missing members carry none. The record members settings and job can
 * be read from either form, and the helpers build their texts from the defaults that
 * app_settings_to_json writes.
 */
#include "service/request_decoder.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "store/settings_json.h"

namespace quorvane {
namespace {

std::expected<NativeRequest, json::Error> decode(std::string_view body) {
  return parse_native_request(std::span<const char>(body.data(), body.size()));
}

const std::string kUnknownBogus =
    "unknown variant `bogus`, expected one of `get_status`, `get_setup`, `save_setup`, "
    "`print_random_label`, `print_manual_label`, `reprint_last`, `set_paused`, `set_prefixes`, "
    "`open_settings`";

// The prefix is 37 characters, so nested(128, "") puts its 127th '[' at column 164, where the
// depth reaches 128 and the limit is exceeded.
std::string nested(int levels, std::string_view inner_member) {
  // The request object is level 1; `levels - 1` arrays sit inside an ignored member.
  std::string text = R"({"type":"get_status","version":1,"x":)";
  text += std::string(static_cast<std::size_t>(levels - 1), '[');
  text += std::string(static_cast<std::size_t>(levels - 1), ']');
  text += inner_member;
  text += "}";
  return text;
}

TEST(RequestDecoder, RefusesWithTheExactTextAndPosition) {
  struct Case {
    std::string body;
    std::string expected;
  };
  // Tag faults carry the position where the tag's text ends, for example column 15 at the closing
  // quote of "bogus", and a missing type is placed at the closing brace. Array lengths count only
  // the elements after the tag.
  const Case cases[] = {
      {"{}", "missing field `type` at line 1 column 2"},
      {"[]", "missing field `type` at line 1 column 2"},
      {R"({"Type":"get_status","version":1})", "missing field `type` at line 1 column 33"},
      {R"({"type":"GET_STATUS","version":1})",
       "unknown variant `GET_STATUS`, expected one of `get_status`, `get_setup`, `save_setup`, "
       "`print_random_label`, `print_manual_label`, `reprint_last`, `set_paused`, "
       "`set_prefixes`, `open_settings` at line 1 column 20"},
      {R"({"type":"bogus","version":1})", kUnknownBogus + " at line 1 column 15"},
      {R"({"type":5})", "invalid type: integer `5`, expected variant identifier at line 1 column 9"},
      {R"({"type":[1]})", "invalid type: sequence, expected variant identifier at line 1 column 8"},
      {R"({"type":"get_status","type":"get_status","version":1})",
       "duplicate field `type` at line 1 column 27"},
      {R"({"type":"get_status","type" :1})", "duplicate field `type` at line 1 column 28"},
      {R"({"type":"get_status"})", "missing field `version`"},
      {R"({"type":"print_manual_label","code":"F24"})", "missing field `version`"},
      {R"({"type":"print_manual_label","version":1,"code":"F24"})", "missing field `requestId`"},
      {R"(["get_status"])",
       "invalid length 0, expected struct variant NativeRequest::GetStatus with 1 element"},
      {R"(["get_status",1,2])", "invalid length 2, expected 1 element in sequence"},
      {R"(["print_manual_label",1,"F24"])",
       "invalid length 2, expected struct variant NativeRequest::PrintManualLabel with 3 "
       "elements"},
      {R"(["set_paused",1,true,false])", "invalid length 3, expected 2 elements in sequence"},
      {R"({"type":"get_status","version":256})", "invalid value: integer `256`, expected u8"},
      {R"({"type":"get_status","version":-1})", "invalid value: integer `-1`, expected u8"},
      {R"({"type":"get_status","version":1.0})",
       "invalid type: floating point `1.0`, expected u8"},
      {R"({"type":"get_status","version":null})", "invalid type: null, expected u8"},
      {R"({"type":"get_status","version":"1"})", "invalid type: string \"1\", expected u8"},
      {R"({"type":"get_status","version":-0})",
       "invalid type: floating point `-0.0`, expected u8"},
      {R"({"type":"set_paused","version":1,"paused":1,"paused":true})",
       "invalid type: integer `1`, expected a boolean"},
      {R"({"type":"set_paused","version":1,"paused":true,"paused":true})",
       "duplicate field `paused`"},
      {R"({"type":"set_prefixes","version":1,"prefixes":"A"})",
       "invalid type: string \"A\", expected a sequence"},
      {R"({"type":"set_prefixes","version":1,"prefixes":["A",2]})",
       "invalid type: integer `2`, expected a string"},
      {R"({"type":"save_setup","version":1,"settings":5})",
       "invalid type: integer `5`, expected struct AppSettings"},
      {R"({"type":"print_random_label","version":1,"job":"x"})",
       "invalid type: string \"x\", expected struct RandomLabelJob"},
      {R"({"type":"print_random_label","version":1,"job":["j","s","l","F","24","F24"]})",
       "invalid length 6, expected struct RandomLabelJob with 7 elements"},
      {R"({"type":"print_manual_label","version":1,"code":null,"requestId":"x"})",
       "invalid type: null, expected a string"},
      {"null",
       "invalid type: null, expected internally tagged enum NativeRequest at line 1 column 4"},
      {"\"get_status\"",
       "invalid type: string \"get_status\", expected internally tagged enum NativeRequest at "
       "line 1 column 12"},
      {"   ", "EOF while parsing a value at line 1 column 3"},
      {"nul", "EOF while parsing a value at line 1 column 3"},
      {"x", "expected value at line 1 column 1"},
      {"tru ", "expected ident at line 1 column 4"},
      {R"({"type":"get_status","version":1} x)", "trailing characters at line 1 column 35"},
      {R"({"type":"get_status","version":1})" "\n" R"(x)", "trailing characters at line 2 column 1"},
      {R"({"type":"get_status","version":1,})", "trailing comma at line 1 column 34"},
      {R"({"type":"get_status","version":1)", "EOF while parsing an object at line 1 column 32"},
      {R"({"type":"bogus","version":1} x)", kUnknownBogus + " at line 1 column 15"},
      {R"({"type":"get_status"} x)", "missing field `version`"},
      {nested(128, ""), "recursion limit exceeded at line 1 column 164"},
      // Members standing before the tag are converted only once the whole text has been read:
      // a syntax fault behind them wins, trailing characters do not.
      {R"({"version":"1","type":"get_status","x":tru})", "expected ident at line 1 column 43"},
      {R"({"version":"1","type":"get_status"} x)", "invalid type: string \"1\", expected u8"},
      {R"({"type":"save_setup","version":1,"settings":[null,2,1,203,0,0,100,null,false,["A"],1,2]})",
       "invalid length 12, expected 10 elements in sequence"},
      {R"(["set_prefixes",1,["A",[1,{"b":2}],"C"]])", "invalid type: sequence, expected a string"},
  };
  // ASSERT_FALSE stops at the first body that decodes, since a success has no error text to read.
  for (const auto& row : cases) {
    const auto result = decode(row.body);
    ASSERT_FALSE(result.has_value()) << row.body;
    EXPECT_EQ(result.error().text(), row.expected) << row.body;
  }
}

TEST(RequestDecoder, ReadsBothFormsAndIgnoresForeignMembers) {
  // The tag may come after the members; index 0 is get_status, the first alternative of
  // NativeRequest.
  const auto tag_last = decode(R"({"version":1,"type":"get_status"})");
  ASSERT_TRUE(tag_last.has_value()) << tag_last.error().text();
  EXPECT_EQ(tag_last->index(), 0U);
  EXPECT_EQ(request_version(*tag_last), 1);

  ASSERT_TRUE(decode(R"({"type":"get_status","version":1,"extra":{"a":[1,2,{"b":null}]}})"));
  ASSERT_TRUE(decode(R"({"type":"get_status","version":1})" "\n"));

  // paused is not a member of print_manual_label, so its string value is ignored rather than
  // type-checked.
  const auto manual = decode(
      R"({"type":"print_manual_label","version":1,"code":"F24","requestId":"x","paused":"yes"})");
  ASSERT_TRUE(manual.has_value()) << manual.error().text();
  const auto& object_form = std::get<request::PrintManualLabel>(*manual);
  EXPECT_EQ(object_form.code, "F24");
  EXPECT_EQ(object_form.requestId, "x");

  // Unicode escapes are decoded before the code is stored, and an escaped quote stays in requestId
  // as a real quote character.
  const auto escaped = decode(
      R"({"code":"F\u0032\u0034","requestId":"\"x\"","type":"print_manual_label","version":1})");
  ASSERT_TRUE(escaped.has_value()) << escaped.error().text();
  EXPECT_EQ(std::get<request::PrintManualLabel>(*escaped).code, "F24");
  EXPECT_EQ(std::get<request::PrintManualLabel>(*escaped).requestId, "\"x\"");

  // In the array form the members follow the tag in order: version, then code, then requestId.
  const auto array = decode(R"(["print_manual_label",1,"F24","x"])");
  ASSERT_TRUE(array.has_value()) << array.error().text();
  EXPECT_EQ(std::get<request::PrintManualLabel>(*array).code, "F24");

  // The whole u8 range, 0 to 255, is accepted; 256, -1 and -0 fail in the table above.
  for (const char* body : {R"({"type":"get_status","version":0})",
                           R"({"type":"get_status","version":255})"}) {
    ASSERT_TRUE(decode(body).has_value()) << body;
  }

  // An empty prefix list is a valid value, not a missing member.
  const auto prefixes = decode(R"({"type":"set_prefixes","version":1,"prefixes":[]})");
  ASSERT_TRUE(prefixes.has_value());
  EXPECT_TRUE(std::get<request::SetPrefixes>(*prefixes).prefixes.empty());

  // 127 levels in all, the request object plus 126 arrays, is the deepest text accepted.
  const auto deepest = decode(nested(127, ""));
  EXPECT_TRUE(deepest.has_value()) << deepest.error().text();

  const auto job = decode(
      R"({"job":{"jobId":"s1:F24","showId":"s1","listingId":"l","groupPrefix":"F","sequence":"24","code":"F24","detectedAt":"t"},"type":"print_random_label","version":1})");
  ASSERT_TRUE(job.has_value()) << job.error().text();
  EXPECT_EQ(std::get<request::PrintRandomLabel>(*job).job.jobId, "s1:F24");

  const auto save = decode(
      R"(["save_setup",1,{"paperWidthIn":2,"paperHeightIn":1,"dpi":203,"offsetXMm":0,"offsetYMm":0,"scalePercent":100,"paused":true,"prefixes":["a"]}])");
  ASSERT_TRUE(save.has_value()) << save.error().text();
  // The settings object leaves printerName out, which decodes to an empty optional, whereas a
  // missing paperWidthIn is refused.
  const auto& settings = std::get<request::SaveSetup>(*save).settings;
  EXPECT_TRUE(settings.paused);
  EXPECT_FALSE(settings.printerName.has_value());
  EXPECT_EQ(settings.prefixes, std::vector<std::string>{"a"});
}

// A record member's text inside a request of the variant that carries it.
std::string save_setup(const std::string& settings) {
  return R"({"type":"save_setup","version":1,"settings":)" + settings + "}";
}

std::string print_random_label(const std::string& job) {
  return R"({"type":"print_random_label","version":1,"job":)" + job + "}";
}

// The object form of AppSettings{} as the store writes it: a valid base for the tests to alter.
std::string stored_defaults() {
  std::string text;
  app_settings_to_json(AppSettings{}, text);
  return text;
}

// The stored defaults with their first `member` text replaced by `replacement`.
std::string defaults_with(const std::string& member, const std::string& replacement) {
  std::string text = stored_defaults();
  // The member text must occur, because find returns npos otherwise and replace then throws
  // std::out_of_range.
  text.replace(text.find(member), member.size(), replacement);
  return text;
}

// The same defaults as a ten-element array in record order; RecordMembersAreReadFromEitherForm
// expects it to equal AppSettings{}.
const std::string kDefaultsArray =
    R"([null,2.0,1.0,203,0.0,0.0,100.0,null,false,["A","B","C","D","E","F","G"]])";

// The members are read as a buffered copy of the text: the record readers' texts without a
// position, document order deciding the first fault, an array longer than the record counted.
TEST(RequestDecoder, RecordMemberFaultsCarryNoPosition) {
  struct Case {
    const char* description;
    std::string body;
    std::string expected;
  };
  // Seven open elements; appending ,"h"] makes the eight-element array of the "job, eight
  // elements" row.
  const std::string seven_open = R"(["a","b","c","d","e","f","g")";
  // Too long and too short arrays are worded differently: eleven elements report "expected 10
  // elements in sequence", while nine name the struct. {"paused":0,"dpi":"x"} reports paused even
  // though dpi is also wrong and paperWidthIn is missing. defaults_with("{", ...) puts a second
  // paused in front of the stored one.
  const Case cases[] = {
      {"settings, eleven elements",
       save_setup(R"([null,2.0,1.0,203,0.0,0.0,100.0,null,false,[],7])"),
       "invalid length 11, expected 10 elements in sequence"},
      {"settings, nine elements", save_setup(R"([null,2.0,1.0,203,0.0,0.0,100.0,null,false])"),
       "invalid length 9, expected struct AppSettings with 10 elements"},
      {"settings, repeated key", save_setup(defaults_with("{", "{\"paused\":true,")),
       "duplicate field `paused`"},
      {"settings, document order decides the first fault",
       save_setup(R"({"paused":0,"dpi":"x"})"), "invalid type: integer `0`, expected a boolean"},
      {"settings, missing field", save_setup(R"({"x":1})"), "missing field `paperWidthIn`"},
      {"settings, dpi with fraction", save_setup(defaults_with("\"dpi\":203", "\"dpi\":203.0")),
       "invalid type: floating point `203.0`, expected u32"},
      {"settings, negative dpi", save_setup(defaults_with("\"dpi\":203", "\"dpi\":-1")),
       "invalid value: integer `-1`, expected u32"},
      {"settings, a string", save_setup(R"("x")"),
       "invalid type: string \"x\", expected struct AppSettings"},
      {"settings, false", save_setup("false"),
       "invalid type: boolean `false`, expected struct AppSettings"},
      {"job, repeated jobId", print_random_label(R"({"jobId":"a","jobId":"b"})"),
       "duplicate field `jobId`"},
      {"job, code and detectedAt missing",
       print_random_label(
           R"({"jobId":"a","showId":"b","listingId":"c","groupPrefix":"d","sequence":"e"})"),
       "missing field `code`"},
      {"job, listingId null", print_random_label(R"({"jobId":"a","listingId":null})"),
       "invalid type: null, expected a string"},
      {"job, sequence a number", print_random_label(R"({"sequence":24})"),
       "invalid type: integer `24`, expected a string"},
      {"job, code an array", print_random_label(R"({"code":["F24"]})"),
       "invalid type: sequence, expected a string"},
      {"job, eight elements", print_random_label(seven_open + R"(,"h"])"),
       "invalid length 8, expected 7 elements in sequence"},
      {"job, element not a string", print_random_label(R"(["a",false])"),
       "invalid type: boolean `false`, expected a string"},
      {"job, null", print_random_label("null"),
       "invalid type: null, expected struct RandomLabelJob"},
      {"job, a real", print_random_label("-0"),
       "invalid type: floating point `-0.0`, expected struct RandomLabelJob"},
  };
  for (const auto& row : cases) {
    const auto result = decode(row.body);
    ASSERT_FALSE(result.has_value()) << row.description;
    EXPECT_EQ(result.error().text(), row.expected) << row.description;
  }
}

TEST(RequestDecoder, RecordMembersAreReadFromEitherForm) {
  // Both texts must decode to a record equal to AppSettings{}, so the array constant and the
  // stored object have to describe the same defaults.
  for (const std::string& settings : {stored_defaults(), kDefaultsArray}) {
    const auto save = decode(save_setup(settings));
    ASSERT_TRUE(save.has_value()) << settings << ": " << save.error().text();
    EXPECT_EQ(std::get<request::SaveSetup>(*save).settings, AppSettings{}) << settings;
  }
  const RandomLabelJob job{"j", "s", "l", "F", "24", "F24", "t"};
  const std::string array_form = R"(["j","s","l","F","24","F24","t"])";
  // serialize_job's output must decode back to the same job, so the writer and this reader have to
  // agree.
  for (const std::string& text : {serialize_job(job), array_form}) {
    const auto print = decode(print_random_label(text));
    ASSERT_TRUE(print.has_value()) << text << ": " << print.error().text();
    EXPECT_EQ(std::get<request::PrintRandomLabel>(*print).job, job) << text;
  }
}

}  // namespace
}  // namespace quorvane
