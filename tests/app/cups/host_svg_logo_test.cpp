// A logo that makes the SVG library crash costs one label, not the host: the job fails with the
// SVG error, the host answers what comes next, and the job prints once the logo is fixed.
#include <sqlite3.h>

#include <gtest/gtest.h>

#include <string>

#include "host_session.h"
#include "support/cups_capture.h"

namespace quorvane::testing {
namespace {

std::string save_setup_with_logo(const std::string& logo) {
  return std::string(R"({"type":"save_setup","version":1,"settings":{"printerName":")") + kLabelQueue +
         R"(","paperWidthIn":2,"paperHeightIn":1,"dpi":203,"offsetXMm":0,"offsetYMm":0,"scalePercent":100,"logoData":")" +
         logo + R"(","paused":false,"prefixes":["F"]}})";
}

const std::string kJob =
    R"({"type":"print_random_label","version":1,"job":{"jobId":"s1:F24","showId":"s1","listingId":"listing","groupPrefix":"F","sequence":"24","code":"F24","detectedAt":"2026-12-16T05:00:00Z"}})";

// Masks that each use the one before, thousands deep: the SVG library overflows its stack.
std::string crashing_logo() {
  std::string body = "<mask id='m0'><rect width='10' height='10' fill='white'/></mask>";
  for (int i = 1; i <= 5000; ++i) {
    body += "<mask id='m" + std::to_string(i) + "'><rect width='10' height='10' fill='white' mask='url(#m" +
            std::to_string(i - 1) + ")'/></mask>";
  }
  return "data:image/svg+xml,<svg xmlns='http://www.w3.org/2000/svg' width='10' height='10'>" + body +
         "<rect width='10' height='10' mask='url(#m5000)'/></svg>";
}

const std::string kFixedLogo =
    "data:image/svg+xml,<svg xmlns='http://www.w3.org/2000/svg' width='20' height='10'>"
    "<rect width='20' height='10'/></svg>";

std::string job_statuses(const std::filesystem::path& database) {
  sqlite3* db = nullptr;
  std::string out;
  if (sqlite3_open(database.c_str(), &db) != SQLITE_OK) return "open failed";
  sqlite3_stmt* statement = nullptr;
  if (sqlite3_prepare_v2(db, "SELECT job_id || '=' || status FROM print_jobs", -1, &statement, nullptr) ==
      SQLITE_OK) {
    while (sqlite3_step(statement) == SQLITE_ROW) {
      out += reinterpret_cast<const char*>(sqlite3_column_text(statement, 0));
    }
  }
  sqlite3_finalize(statement);
  sqlite3_close(db);
  return out;
}

TEST(HostSvgLogo, CrashingLogoFailsItsLabelAndTheHostCarriesOn) {
  auto cups = private_cups_server();
  ASSERT_TRUE(cups.has_value()) << cups.error();
  HostSession session;
  for (const char* name : {"CUPS_SERVER", "CUPS_SERVERROOT"}) session.environment()[name] = std::getenv(name);

  auto replies = session.replies({save_setup_with_logo(crashing_logo()), kJob, R"({"type":"get_status","version":1})"});
  ASSERT_EQ(replies.size(), 3U);
  EXPECT_TRUE(replies[0].starts_with(R"({"ok":true)")) << replies[0].substr(0, 200);
  EXPECT_TRUE(replies[1].starts_with(
      R"({"ok":false,"status":"failed","code":"RENDER_FAILED","message":"SVG error: )"))
      << replies[1];
  EXPECT_TRUE(replies[2].starts_with(R"({"ok":true)")) << replies[2];
  const auto database = session.data_dir() / "quorvane.sqlite3";
  EXPECT_EQ(job_statuses(database), "s1:F24=failed");

  // A failed job is taken up again when it is sent again.
  replies = session.replies({save_setup_with_logo(kFixedLogo), kJob});
  ASSERT_EQ(replies.size(), 2U);
  EXPECT_TRUE(replies[1].starts_with(R"({"ok":true)")) << replies[1];
  EXPECT_NE(replies[1].find(R"("status":"submitted")"), std::string::npos) << replies[1];
  EXPECT_EQ(job_statuses(database), "s1:F24=submitted");
}

}  // namespace
}  // namespace quorvane::testing
