#pragma once

// Thin RAII wrappers over the SQLite C interface. Every failure is a Database store error
// carrying SQLite's message for the failing call.

#include <sqlite3.h>

#include <cstdint>
#include <expected>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "store/store_error.h"

namespace quorvane {

// An open connection; closed (failures ignored) when the object goes away.
class SqliteConnection {
 public:
  // Opens `path` with the given flags; a failure carries SQLite's message, ": " and the path.
  [[nodiscard]] static std::expected<SqliteConnection, StoreError> open(const std::string& path,
                                                                       int flags);

  [[nodiscard]] std::expected<void, StoreError> set_busy_timeout(int milliseconds);

  // Runs every statement of `sql` in turn, stepping each once; a returned row is ignored.
  [[nodiscard]] std::expected<void, StoreError> execute_batch(std::string_view sql);

  [[nodiscard]] sqlite3* handle() const { return db_.get(); }

 private:
  struct Closer {
    void operator()(sqlite3* db) const { sqlite3_close(db); }
  };

  explicit SqliteConnection(sqlite3* db) : db_(db) {}

  std::unique_ptr<sqlite3, Closer> db_;
};

// One prepared statement; finalized when the object goes away.
class SqliteStatement {
 public:
  [[nodiscard]] static std::expected<SqliteStatement, StoreError> prepare(
      const SqliteConnection& connection, std::string_view sql);

  // Parameters are numbered from 1.
  [[nodiscard]] std::expected<void, StoreError> bind_text(int index, std::string_view text);
  [[nodiscard]] std::expected<void, StoreError> bind_optional_text(
      int index, const std::optional<std::string>& text);
  [[nodiscard]] std::expected<void, StoreError> bind_int64(int index, std::int64_t value);

  // True while a row is available, false once the statement is done.
  [[nodiscard]] std::expected<bool, StoreError> step();

  // Steps until the statement is done, passing over any row.
  [[nodiscard]] std::expected<void, StoreError> run_to_completion();

  // Steps once: none when there is no row, otherwise the text of column 0 as `column_text` reads
  // it. For a query of at most one row.
  [[nodiscard]] std::expected<std::optional<std::string>, StoreError> first_row_text();

  // Column values of the current row; columns are numbered from 0. A column that is not text,
  // or is not valid UTF-8, fails; for the optional form NULL is none.
  [[nodiscard]] std::expected<std::string, StoreError> column_text(int index) const;
  [[nodiscard]] std::expected<std::optional<std::string>, StoreError> column_optional_text(
      int index) const;

 private:
  struct Finalizer {
    void operator()(sqlite3_stmt* statement) const { sqlite3_finalize(statement); }
  };

  SqliteStatement(sqlite3* db, sqlite3_stmt* statement) : db_(db), statement_(statement) {}

  [[nodiscard]] std::expected<void, StoreError> check_bind(int result) const;

  sqlite3* db_;
  std::unique_ptr<sqlite3_stmt, Finalizer> statement_;
};

}  // namespace quorvane
