/*
 * Pins each fixed SQL statement to its exact byte length and the schema batch to its line layout,
 * so any edit to the SQL text, even whitespace, fails here until the expected numbers are updated.
 */
#include "store/store_sql.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>

namespace quorvane {
namespace {

// The statements are fixed texts; a stray space or line break changes the byte count.
TEST(StoreStatements, HaveTheirExactLengths) {
  struct Case {
    const char* name;
    std::string_view text;
    std::size_t bytes;
  };
  const Case cases[] = {
      {"schema batch", store_sql::kSchemaBatch, 686},
      {"load settings", store_sql::kLoadSettings, 48},
      {"store settings", store_sql::kStoreSettings, 121},
      {"status lookup", store_sql::kJobStatusLookup, 47},
      {"re-queue", store_sql::kJobRequeue, 80},
      {"insert", store_sql::kJobInsert, 151},
      {"status update", store_sql::kJobStatusUpdate, 92},
      {"recent", store_sql::kRecentJobs, 167},
      {"last submitted", store_sql::kLastSubmittedJob, 191},
  };
  for (const Case& row : cases) {
    EXPECT_EQ(row.text.size(), row.bytes) << row.name;
  }
}

TEST(StoreStatements, SchemaBatchIsEighteenLinesWithoutAFinalLineFeed) {
  const std::string_view batch = store_sql::kSchemaBatch;
  EXPECT_EQ(std::count(batch.begin(), batch.end(), '\n'), 17);
  EXPECT_NE(batch.back(), '\n');
  EXPECT_TRUE(batch.starts_with("PRAGMA journal_mode=WAL;\n             CREATE TABLE"));
}

}  // namespace
}  // namespace quorvane
