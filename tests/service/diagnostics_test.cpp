/*
 * Tests export_diagnostics, which reads a store and writes a JSON summary into the store's data
 * folder. The summary holds the app version, dpi, paper size, whether a printer is set and the
 * newest jobs, in a file named by the UTC time. Each test fills a fresh store, lets it go out of
 * scope, then exports and compares the file's text. The export time is masked because the test
 * can't know it.
 */
#include "service/diagnostics.h"

#include <gtest/gtest.h>

#include <chrono>
#include <ctime>
#include <fstream>
#include <iterator>
#include <regex>

#include "store/job_journal.h"
#include "store/settings_store.h"
#include "store/store.h"
#include "support/os_failures.h"
#include "support/temp_dir.h"

namespace quorvane {
namespace {

std::string read_file(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// The code's first letter and the rest go into separate fields: "F24" gives the id "s1:F24" with
// "F" and "24".
RandomLabelJob job(const std::string& code) {
  return {"s1:" + code, "s1", "l", code.substr(0, 1), code.substr(1), code, "t"};
}

// Everything but the export time, which the test cannot know.
std::string without_export_time(const std::string& text) {
  return std::regex_replace(text, std::regex(R"("exportedAt": "[^"]*")"), R"("exportedAt": T)");
}

TEST(Diagnostics, FileHoldsTheSummaryInItsPrettyForm) {
  testing::TempHome home;
  {
    // The store lives only in this block, so it is gone before the export opens the same location.
    auto store = open_store(home.store_location());
    ASSERT_TRUE(store.has_value());
    AppSettings settings;
    settings.printerName = "Label";
    ASSERT_TRUE(store_settings(*store, settings).has_value());
    ASSERT_EQ(claim_random_job(*store, job("F24")), ClaimOutcome::Inserted);
    // A spool reference holding quotes shows that strings are escaped in the output.
    ASSERT_TRUE(update_job_status(*store, "s1:F24", "submitted", std::nullopt, "ref \"1\"").has_value());
  }
  auto path = export_diagnostics(home.store_location());
  ASSERT_TRUE(path.has_value()) << path.error();
  const std::filesystem::path file(*path);
  EXPECT_EQ(file.parent_path(), home.data_dir());
  EXPECT_TRUE(std::regex_match(file.filename().string(), std::regex(R"(diagnostics-\d{8}-\d{6}\.json)")))
      << file.filename();

  auto store = open_store(home.store_location());
  ASSERT_TRUE(store.has_value());
  // The job's update time is read back from the store, because the test can't know it in advance.
  const auto jobs = recent_jobs(*store, 1);
  ASSERT_TRUE(jobs.has_value() && jobs->size() == 1);
  // Keys come out sorted, each nesting level is indented two more spaces, and there is no final
  // line feed. With only the printer name set, dpi is 203 and the paper is 2.0 by 1.0.
  const std::string expected = "{\n"
                               "  \"appVersion\": \"0.2.1\",\n"
                               "  \"dpi\": 203,\n"
                               "  \"exportedAt\": T,\n"
                               "  \"jobs\": [\n"
                               "    {\n"
                               "      \"code\": \"F24\",\n"
                               "      \"error\": null,\n"
                               "      \"jobId\": \"s1:F24\",\n"
                               "      \"spoolReference\": \"ref \\\"1\\\"\",\n"
                               "      \"status\": \"submitted\",\n"
                               "      \"updatedAt\": \"" + (*jobs)[0].updatedAt + "\"\n"
                               "    }\n"
                               "  ],\n"
                               "  \"paper\": [\n"
                               "    2.0,\n"
                               "    1.0\n"
                               "  ],\n"
                               "  \"platform\": \"" + testing::platform_name() + "\",\n"
                               "  \"printerConfigured\": true\n"
                               "}";
  EXPECT_EQ(without_export_time(read_file(file)), expected);
  // The export time is a UTC timestamp ending in +00:00, with zero, three, six or nine fraction
  // digits.
  EXPECT_TRUE(std::regex_search(read_file(file),
                                std::regex(R"("exportedAt": "\d{4}-\d\d-\d\dT\d\d:\d\d:\d\d(\.\d{3}|\.\d{6}|\.\d{9})?\+00:00")")));
}

TEST(Diagnostics, ListsTheFiftyNewestJobsAndSaysWhetherAPrinterIsSet) {
  struct Case {
    const char* description;
    std::optional<std::string> printer;
    int jobs;
    const char* configured;
    std::size_t listed;
  };
  // An absent printer name reads as not configured, while an empty one reads as configured. Sixty
  // jobs are cut to fifty.
  const Case cases[] = {
      {"no printer, empty journal", std::nullopt, 0, "\"printerConfigured\": false", 0},
      {"empty printer name, sixty jobs", std::string(), 60, "\"printerConfigured\": true", 50},
  };
  for (const auto& row : cases) {
    testing::TempHome home;
    {
      auto store = open_store(home.store_location());
      ASSERT_TRUE(store.has_value());
      AppSettings settings;
      settings.printerName = row.printer;
      // These are 40 mm and 14 mm in inches, stored as floats. The export writes each float's
      // exact value as a double, so 40/25.4 = 1.5748031... appears as 1.574803113937378.
      settings.paperWidthIn = static_cast<float>(40.0 / 25.4);
      settings.paperHeightIn = static_cast<float>(14.0 / 25.4);
      ASSERT_TRUE(store_settings(*store, settings).has_value());
      for (int i = 0; i < row.jobs; ++i) {
        ASSERT_EQ(claim_random_job(*store, job("F" + std::to_string(i))), ClaimOutcome::Inserted);
      }
    }
    auto path = export_diagnostics(home.store_location());
    ASSERT_TRUE(path.has_value()) << path.error();
    const std::string text = read_file(*path);
    EXPECT_NE(text.find(row.configured), std::string::npos) << row.description;
    EXPECT_NE(text.find("\"paper\": [\n    1.574803113937378,\n    0.5511810779571533\n  ]"), std::string::npos)
        << row.description;
    if (row.jobs == 0) {
      EXPECT_NE(text.find("\"jobs\": [],"), std::string::npos) << row.description;
    }
    std::size_t listed = 0;
    // Counts the jobs listed by counting their "jobId" keys.
    for (auto at = text.find("\"jobId\""); at != std::string::npos; at = text.find("\"jobId\"", at + 1)) ++listed;
    EXPECT_EQ(listed, row.listed) << row.description;
    if (row.jobs == 60) {
      EXPECT_NE(text.find("\"s1:F59\""), std::string::npos) << "the newest job is listed";
      // With sixty jobs in, the oldest ten, F0 to F9, are dropped and F10 to F59 are kept.
      EXPECT_EQ(text.find("\"s1:F9\""), std::string::npos) << "the oldest ten are not";
    }
  }
}

TEST(Diagnostics, UnwritableFileGivesTheSystemText) {
  testing::TempHome home;
  ASSERT_TRUE(open_store(home.store_location()).has_value());
  // Every name the export could take this minute is a folder already.
  const auto now = std::chrono::system_clock::now();
  // Makes folders for every second from one before now to three after. Whichever second the export
  // puts in its file name, that name is already taken.
  for (int offset = -1; offset <= 3; ++offset) {
    const std::time_t t = std::chrono::system_clock::to_time_t(now + std::chrono::seconds(offset));
    const std::tm utc = *std::gmtime(&t);
    char name[64];
    std::strftime(name, sizeof name, "diagnostics-%Y%m%d-%H%M%S.json", &utc);
    std::filesystem::create_directories(home.data_dir() / name);
  }
  auto path = export_diagnostics(home.store_location());
  ASSERT_FALSE(path.has_value());
  // The error is the system's text for opening a folder as a file, not a message of the export's
  // own.
  EXPECT_EQ(path.error(), testing::folder_opened_as_file_text());
}

}  // namespace
}  // namespace quorvane
