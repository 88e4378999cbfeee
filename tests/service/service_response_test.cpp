/*
 * Checks serialize_response against exact JSON text for the replies built by job_response,
 * status_response and error_response. A table of cases fixes the member order: ok comes first,
 * setup or jobId come before status, and code, configured, printerName or message come after it.
 * It also shows that absent optional members are left out instead of being written as null, and it
 * covers string escaping.
 */
#include "service/service_response.h"

#include <gtest/gtest.h>

namespace quorvane {
namespace {

// One row of the table: a label shown on failure, the reply to write and its exact expected text.
struct ReplyCase {
  const char* description;
  ServiceResponse response;
  std::string expected;
};

TEST(ServiceResponse, WritesMembersInFixedOrderAndLeavesAbsentOnesOut) {
  json::Value::Object setup;
  setup["b"] = json::Value::unsigned_integer(2);
  // b is inserted before a, yet a is written first, so setup objects come out with their keys
  // sorted. The float 1.5748031f is widened to double and prints as 1.574803113937378.
  setup["a"] = json::Value::real(1.5748031f);
  ServiceResponse with_setup = job_response(std::nullopt, "ready", std::nullopt);
  with_setup.setup = json::Value::object(setup);

  const ReplyCase cases[] = {
      {"open_settings", job_response(std::nullopt, "ready", "Settings opened"),
       R"({"ok":true,"status":"ready","message":"Settings opened"})"},
      {"paused, empty printer name stored", status_response(false, std::string(), true),
       R"({"ok":true,"status":"paused","configured":false,"printerName":""})"},
      {"no printer stored", status_response(false, std::nullopt, false),
       R"({"ok":true,"status":"ready","configured":false})"},
      {"invalid length", error_response("INVALID_MESSAGE", "Native message length is invalid"),
       R"({"ok":false,"status":"failed","code":"INVALID_MESSAGE","message":"Native message length is invalid"})"},
      {"printed", job_response("s1:F24", "submitted", "Windows spooler: Label; job 7"),
       R"({"ok":true,"jobId":"s1:F24","status":"submitted","message":"Windows spooler: Label; job 7"})"},
      {"setup first, keys sorted, reals widened", with_setup,
       R"({"ok":true,"setup":{"a":1.574803113937378,"b":2},"status":"ready"})"},
      {"escapes and UTF-8",
       error_response("INVALID_CODE", "a \"q\" \\ \n \x01 \x7f – end"),
       "{\"ok\":false,\"status\":\"failed\",\"code\":\"INVALID_CODE\",\"message\":\"a \\\"q\\\" \\\\ \\n \\u0001 \x7f – end\"}"},
  };
  for (const auto& row : cases) {
    EXPECT_EQ(serialize_response(row.response), row.expected) << row.description;
  }
}

}  // namespace
}  // namespace quorvane
