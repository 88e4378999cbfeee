/*
 * Checks the JSON payload of a RandomLabelJob. serialize_job writes a compact object with the
 * seven string members in order, and parse_job_payload reads it back. The reader also accepts an
 * array of the seven strings, members in any order, unknown members of any shape, escapes and
 * surrounding whitespace. Faults come back as errors whose text names the fault with its line and
 * column, so tests compare full texts.
 */
#include "jobs/random_label_job.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>


namespace quorvane {
namespace {

RandomLabelJob sample_job() {
  return RandomLabelJob{"s1:F24", "s1", "listing-9", "F", "24", "F24",
                        "2024-05-01T12:00:00.123+00:00"};
}

const std::string kSamplePayload =
    R"({"jobId":"s1:F24","showId":"s1","listingId":"listing-9","groupPrefix":"F",)"
    R"("sequence":"24","code":"F24","detectedAt":"2024-05-01T12:00:00.123+00:00"})";

const std::string kSampleArray =
    R"(["s1:F24","s1","listing-9","F","24","F24","2024-05-01T12:00:00.123+00:00"])";

TEST(RandomLabelJobTest, PayloadIsCompactInMemberOrder) {
  EXPECT_EQ(serialize_job(sample_job()), kSamplePayload);

  RandomLabelJob odd{"a\"b", "\\", "\n\t\x01", "\xc3\x89", "", "/", "\x1f\x7f"};
  EXPECT_EQ(serialize_job(odd),
            R"({"jobId":"a\"b","showId":"\\","listingId":"\n\t\u0001","groupPrefix":")"
            "\xc3\x89"
            R"(","sequence":"","code":"/","detectedAt":"\u001f)"
            "\x7f\"}");
}

TEST(RandomLabelJobTest, PayloadReadsBackAsTheJobWritten) {
  // An all-empty job and one whose detectedAt holds a NUL byte must also survive the round trip.
  const std::vector<RandomLabelJob> jobs = {
      sample_job(),
      RandomLabelJob{"a\"b", "\\", "\n\t\x01", "\xc3\x89", "", "/", std::string("\0x", 2)},
      RandomLabelJob{},
  };
  for (const auto& job : jobs) {
    const std::string payload = serialize_job(job);
    auto read = parse_job_payload(payload);
    ASSERT_TRUE(read.has_value()) << payload << ": " << read.error().text();
    EXPECT_EQ(*read, job) << payload;
  }
}

TEST(RandomLabelJobTest, PayloadReaderAcceptsOtherFormsOfTheSameJob) {
  const std::vector<std::string> texts = {
      kSampleArray,
      R"({"extra":{"x":[1,2]},)" + kSamplePayload.substr(1),
      "\n " + kSamplePayload + " \r\n\t",
      R"({"detectedAt":"2024-05-01T12:00:00.123+00:00","code":"F24","sequence":"24",)"
      R"("groupPrefix":"F","listingId":"listing-9","showId":"s1","jobId":"s1:F24"})",
      R"({"jobId":"s1:F\u0032\u0034","showId":"s1","listingId":"listing-9","groupPrefix":"F",)"
      R"("sequence":"24","code":"F24","detectedAt":"2024-05-01T12:00:00.123+00:00"})",
  };
  for (const auto& text : texts) {
    auto read = parse_job_payload(text);
    ASSERT_TRUE(read.has_value()) << text << ": " << read.error().text();
    EXPECT_EQ(*read, sample_job()) << text;
  }
}

struct FaultRow {
  const char* description;
  std::string input;
  std::string expected;
};

// Each row pairs a payload with its full error text, and a field fault is placed at the last
// character read. For example, the second jobId key ends at column 20. The missing code is found
// at the closing brace, column 75 and the input's length, and only the first missing field in
// member order is named. An eighth element counts as trailing characters at its opening quote,
// seven_open.size() + 2, one past the comma. -0 reads as a real, so it is named floating point.
std::vector<FaultRow> fault_rows() {
  const std::string six = R"(["a","b","c","d","e","f"])";
  const std::string seven_open = R"(["a","b","c","d","e","f","g")";
  return {
      {"repeated jobId", R"({"jobId":"a","jobId":"b"})",
       "duplicate field `jobId` at line 1 column 20"},
      {"code and detectedAt missing",
       R"({"jobId":"a","showId":"b","listingId":"c","groupPrefix":"d","sequence":"e"})",
       "missing field `code` at line 1 column 75"},
      {"listingId null", R"({"jobId":"a","listingId":null})",
       "invalid type: null, expected a string at line 1 column 29"},
      {"sequence a number", R"({"sequence":24})",
       "invalid type: integer `24`, expected a string at line 1 column 14"},
      {"code an array", R"({"code":["F24"]})",
       "invalid type: sequence, expected a string at line 1 column 8"},
      {"six elements", six,
       "invalid length 6, expected struct RandomLabelJob with 7 elements at line 1 column 25"},
      {"eight elements", seven_open + R"(,"h"])",
       "trailing characters at line 1 column " + std::to_string(seven_open.size() + 2)},
      {"element not a string", R"(["a",false])",
       "invalid type: boolean `false`, expected a string at line 1 column 10"},
      {"a string", R"("s1:F24")",
       "invalid type: string \"s1:F24\", expected struct RandomLabelJob at line 1 column 8"},
      {"null", "null", "invalid type: null, expected struct RandomLabelJob at line 1 column 4"},
      {"a real", "-0",
       "invalid type: floating point `-0.0`, expected struct RandomLabelJob at line 1 column 2"},
  };
}

TEST(RandomLabelJobTest, PayloadFaultsCarryTheirPosition) {
  for (const auto& row : fault_rows()) {
    auto read = parse_job_payload(row.input);
    ASSERT_FALSE(read.has_value()) << row.description;
    EXPECT_EQ(read.error().text(), row.expected) << row.description;
  }
}

TEST(RandomLabelJobTest, PayloadSyntaxFaultsUseTheReaderTexts) {
  struct Row {
    const char* description;
    std::string input;
    std::string expected;
  };
  // These are the shared reader's syntax messages. In the deep row the five characters of {"x":
  // put the 127th bracket at column 132, where the object plus 127 arrays make 128 levels.
  const std::vector<Row> rows = {
      {"empty", "", "EOF while parsing a value at line 1 column 0"},
      {"cut short", R"({"jobId":"a)", "EOF while parsing a string at line 1 column 11"},
      {"followed by more", kSamplePayload + "x",
       "trailing characters at line 1 column " + std::to_string(kSamplePayload.size() + 1)},
      {"too deep inside an extra member",
       R"({"x":)" + std::string(127, '[') + std::string(127, ']') + "}",
       "recursion limit exceeded at line 1 column 132"},
  };
  for (const auto& row : rows) {
    auto read = parse_job_payload(row.input);
    ASSERT_FALSE(read.has_value()) << row.description;
    EXPECT_EQ(read.error().text(), row.expected) << row.description;
  }
  // The object plus 126 arrays is 127 levels, the most allowed, and the members after the skipped
  // one still fill the job.
  auto within = parse_job_payload(R"({"x":)" + std::string(126, '[') + std::string(126, ']') + "," +
                                  kSamplePayload.substr(1));
  EXPECT_TRUE(within.has_value());
}

}  // namespace
}  // namespace quorvane
