/*
 * Tests the SQLite statement wrapper on a fresh database holding one table t with a text primary
 * key. first_row_text reads column 0 of the first row only. It gives an empty optional when there
 * is no row, the text when it is valid UTF-8 text, and an error for NULL, numbers or invalid
 * UTF-8. run_to_completion steps through every row, including rows from RETURNING, and reports the
 * error of the step that fails.
 */
#include "store/sqlite.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "support/temp_dir.h"

namespace quorvane {
namespace {

class SqliteStatementTest : public ::testing::Test {
 protected:
  void SetUp() override {
    auto opened = SqliteConnection::open((dir_.path() / "test.sqlite3").string(),
                                         SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE);
    ASSERT_TRUE(opened.has_value()) << opened.error().text();
    connection_.emplace(std::move(*opened));
    ASSERT_TRUE(connection_->execute_batch("CREATE TABLE t(k TEXT PRIMARY KEY);").has_value());
  }

  // Throws, failing the test, when the statement cannot be prepared.
  SqliteStatement prepare(const std::string& sql) {
    return SqliteStatement::prepare(*connection_, sql).value();
  }

  testing::TempDir dir_;
  std::optional<SqliteConnection> connection_;
};

TEST_F(SqliteStatementTest, FirstRowTextTellsNoRowFromEmptyTextAndRefusesOtherValues) {
  struct Case {
    const char* sql;
    std::optional<std::string> text;  // when read
    const char* error;                // otherwise
  };
  // Only the first row is read; NULL is an error rather than an empty optional, so no row and a
  // NULL value are told apart.
  const Case cases[] = {
      {"SELECT 'a' UNION ALL SELECT 'b'", "a", nullptr},
      {"SELECT ''", "", nullptr},
      {"SELECT 'x' WHERE 0", std::nullopt, nullptr},
      {"SELECT NULL", std::nullopt, "database error: column 0 does not hold text"},
      {"SELECT 7", std::nullopt, "database error: column 0 does not hold text"},
      {"SELECT CAST(X'46FF' AS TEXT)", std::nullopt, "database error: column 0 is not valid UTF-8"},
  };
  for (const Case& row : cases) {
    auto text = prepare(row.sql).first_row_text();
    if (row.error != nullptr) {
      ASSERT_FALSE(text.has_value()) << row.sql;
      EXPECT_EQ(text.error().text(), row.error) << row.sql;
    } else {
      ASSERT_TRUE(text.has_value()) << row.sql << ": " << text.error().text();
      EXPECT_EQ(*text, row.text) << row.sql;
    }
  }
}

TEST_F(SqliteStatementTest, RunToCompletionPassesOverRowsAndReportsTheFailingStep) {
  auto insert = prepare("INSERT INTO t VALUES('a'), ('b') RETURNING k");
  ASSERT_TRUE(insert.run_to_completion().has_value());

  // count(*) is cast to text because first_row_text refuses integers; both rows of the RETURNING
  // insert must be in the table.
  auto count = prepare("SELECT CAST(count(*) AS TEXT) FROM t");
  EXPECT_EQ(count.first_row_text().value(), std::optional<std::string>("2"));

  auto again = prepare("INSERT INTO t VALUES('c'), ('a')");
  auto failed = again.run_to_completion();
  ASSERT_FALSE(failed.has_value());
  EXPECT_EQ(failed.error().text(), "database error: UNIQUE constraint failed: t.k");
}

}  // namespace
}  // namespace quorvane
