/*
 * Opens a separate read-write SQLite connection to a database file, so a test can plant or read
 * rows behind the back of the code under test. Failures are reported through gtest's ADD_FAILURE
 * or EXPECT, which mark the test failed but let it go on. So each method returns an empty or null
 * result instead of throwing. query reads every column as text and scalar is built on it, while
 * execute and execute_bound write.
 */
#pragma once

// Looks into a database file through a connection of its own, as another process would.

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace quorvane::testing {

using Row = std::vector<std::optional<std::string>>;

// Owns one connection for its lifetime. Copying is deleted so two objects never close the same
// handle, yet a function can still return a freshly built probe by value through guaranteed copy
// elision.
class DatabaseProbe {
 public:
  explicit DatabaseProbe(const std::filesystem::path& path) {
    // SQLITE_OPEN_READWRITE without SQLITE_OPEN_CREATE makes a missing file an open failure rather
    // than a new empty database.
    if (sqlite3_open_v2(reinterpret_cast<const char*>(path.u8string().c_str()), &db_, SQLITE_OPEN_READWRITE, nullptr) != SQLITE_OK) {
      ADD_FAILURE() << "cannot open " << path << ": " << sqlite3_errmsg(db_);
    }
  }
  // sqlite3_close accepts a null handle, so this also runs after a failed open.
  ~DatabaseProbe() { sqlite3_close(db_); }
  DatabaseProbe(const DatabaseProbe&) = delete;
  DatabaseProbe& operator=(const DatabaseProbe&) = delete;

  // Every row of the query, NULL as none.
  std::vector<Row> query(const std::string& sql) {
    std::vector<Row> rows;
    sqlite3_stmt* statement = nullptr;
    if (sqlite3_prepare_v2(db_, sql.c_str(), -1, &statement, nullptr) != SQLITE_OK) {
      ADD_FAILURE() << sql << ": " << sqlite3_errmsg(db_);
      return rows;
    }
    while (sqlite3_step(statement) == SQLITE_ROW) {
      Row row;
      for (int i = 0; i < sqlite3_column_count(statement); ++i) {
        // NULL becomes an empty optional, which keeps it distinct from empty text. Every other
        // type is read through sqlite's text conversion, with the byte count taken after the text
        // call so it matches the converted text.
        if (sqlite3_column_type(statement, i) == SQLITE_NULL) {
          row.emplace_back();
        } else {
          row.emplace_back(std::string(
              reinterpret_cast<const char*>(sqlite3_column_text(statement, i)),
              static_cast<std::size_t>(sqlite3_column_bytes(statement, i))));
        }
      }
      rows.push_back(std::move(row));
    }
    sqlite3_finalize(statement);
    return rows;
  }

  // The single value of a one-row, one-column query.
  std::optional<std::string> scalar(const std::string& sql) {
    const auto rows = query(sql);
    // Exactly one row of exactly one column is required; the message reports only the row count.
    if (rows.size() != 1 || rows[0].size() != 1) {
      ADD_FAILURE() << sql << " gave " << rows.size() << " rows";
      return std::nullopt;
    }
    return rows[0][0];
  }

  void execute(const std::string& sql) {
    char* message = nullptr;
    // sqlite3_exec runs each statement in the text in turn. The message it allocates is released
    // with sqlite3_free, which also accepts the null left when nothing failed.
    if (sqlite3_exec(db_, sql.c_str(), nullptr, nullptr, &message) != SQLITE_OK) {
      ADD_FAILURE() << sql << ": " << (message != nullptr ? message : "");
    }
    sqlite3_free(message);
  }

  // Runs one statement with `text` bound to ?1.
  void execute_bound(const std::string& sql, const std::string& text) {
    sqlite3_stmt* statement = nullptr;
    if (sqlite3_prepare_v2(db_, sql.c_str(), -1, &statement, nullptr) != SQLITE_OK) {
      ADD_FAILURE() << sql << ": " << sqlite3_errmsg(db_);
      return;
    }
    // SQLITE_TRANSIENT makes sqlite copy the text, so the binding does not need `text` to outlive
    // it. The explicit length keeps embedded zero bytes.
    sqlite3_bind_text(statement, 1, text.data(), static_cast<int>(text.size()), SQLITE_TRANSIENT);
    // One step must finish the statement; a statement that yields a row counts as a failure.
    EXPECT_EQ(sqlite3_step(statement), SQLITE_DONE) << sql << ": " << sqlite3_errmsg(db_);
    sqlite3_finalize(statement);
  }

 private:
  sqlite3* db_ = nullptr;
};

}  // namespace quorvane::testing
