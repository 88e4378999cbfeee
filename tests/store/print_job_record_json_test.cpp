/*
 * Checks the two JSON forms of a print-job record. The page form is written through a json::Writer
 * in member declaration order, with absent optionals as null, and can sit inside a larger document
 * the writer is building. The value form goes through print_job_record_to_value and
 * json::to_compact, which emit the keys in sorted order. Both forms share the same string
 * escaping.
 */
#include "store/print_job_record_json.h"

#include <gtest/gtest.h>

#include <string>

namespace quorvane {
namespace {

const PrintJobRecord kWithoutOptionals{
    "s1:F24", "s1:F24", "F24", "{\"jobId\":\"s1:F24\"}", "queued",
    "2026-12-15T04:59:55.123+00:00", "2026-12-15T04:59:56+00:00", std::nullopt, std::nullopt};

PrintJobRecord with_optionals() {
  PrintJobRecord record = kWithoutOptionals;
  record.status = "uncertain";
  record.error = "print submission failed: \"lid\"\topen\\\x01";
  // Bytes above 0x7F are expected back unescaped in both forms.
  record.spoolReference = "\xE6\x89\x93 42";
  return record;
}

std::string page_form(const PrintJobRecord& record) {
  std::string out;
  json::Writer writer(out);
  serialize_print_job_record(writer, record);
  return out;
}

TEST(PrintJobRecordJson, PageFormKeepsDeclarationOrderAndWritesNulls) {
  // payloadJson is itself JSON text, but it is written as an escaped string, not as a nested
  // object.
  EXPECT_EQ(page_form(kWithoutOptionals),
            "{\"jobId\":\"s1:F24\",\"sourceJobId\":\"s1:F24\",\"code\":\"F24\","
            "\"payloadJson\":\"{\\\"jobId\\\":\\\"s1:F24\\\"}\",\"status\":\"queued\","
            "\"createdAt\":\"2026-12-15T04:59:55.123+00:00\","
            "\"updatedAt\":\"2026-12-15T04:59:56+00:00\",\"error\":null,\"spoolReference\":null}");
  EXPECT_EQ(page_form(with_optionals()),
            "{\"jobId\":\"s1:F24\",\"sourceJobId\":\"s1:F24\",\"code\":\"F24\","
            "\"payloadJson\":\"{\\\"jobId\\\":\\\"s1:F24\\\"}\",\"status\":\"uncertain\","
            "\"createdAt\":\"2026-12-15T04:59:55.123+00:00\","
            "\"updatedAt\":\"2026-12-15T04:59:56+00:00\","
            "\"error\":\"print submission failed: \\\"lid\\\"\\topen\\\\\\u0001\","
            "\"spoolReference\":\"\xE6\x89\x93 42\"}");
}

TEST(PrintJobRecordJson, PageFormNestsInsideALargerDocument) {
  std::string out;
  json::Writer writer(out);
  // The writer tracks its position, so the second record is preceded by a comma and each record
  // closes its own braces.
  writer.begin_array();
  serialize_print_job_record(writer, kWithoutOptionals);
  serialize_print_job_record(writer, kWithoutOptionals);
  writer.end_array();
  EXPECT_EQ(out, "[" + page_form(kWithoutOptionals) + "," + page_form(kWithoutOptionals) + "]");
}

TEST(PrintJobRecordJson, ValueFormSortsTheKeys) {
  EXPECT_EQ(json::to_compact(print_job_record_to_value(kWithoutOptionals)),
            "{\"code\":\"F24\",\"createdAt\":\"2026-12-15T04:59:55.123+00:00\",\"error\":null,"
            "\"jobId\":\"s1:F24\",\"payloadJson\":\"{\\\"jobId\\\":\\\"s1:F24\\\"}\","
            "\"sourceJobId\":\"s1:F24\",\"spoolReference\":null,\"status\":\"queued\","
            "\"updatedAt\":\"2026-12-15T04:59:56+00:00\"}");
  EXPECT_EQ(json::to_compact(print_job_record_to_value(with_optionals())),
            "{\"code\":\"F24\",\"createdAt\":\"2026-12-15T04:59:55.123+00:00\","
            "\"error\":\"print submission failed: \\\"lid\\\"\\topen\\\\\\u0001\","
            "\"jobId\":\"s1:F24\",\"payloadJson\":\"{\\\"jobId\\\":\\\"s1:F24\\\"}\","
            "\"sourceJobId\":\"s1:F24\",\"spoolReference\":\"\xE6\x89\x93 42\","
            "\"status\":\"uncertain\",\"updatedAt\":\"2026-12-15T04:59:56+00:00\"}");
}

}  // namespace
}  // namespace quorvane
