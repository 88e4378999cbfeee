/*
 * Implements the SQLite wrappers: a connection opens a database, sets its busy timeout and runs a
 * batch of several statements, and a statement is prepared once, then bound, stepped and read
 * column by column. Every SQLite failure becomes a Database StoreError holding the connection's
 * current message, read right after the failing call. Sizes are checked against INT_MAX before
 * they reach SQLite's int length parameters, and text read back must be valid UTF-8. A statement
 * keeps the raw connection pointer, so it must not outlive the SqliteConnection it was prepared
 * on.
 */
#include "store/sqlite.h"

#include <climits>

#include "base/utf8_utf16.h"

namespace quorvane {
namespace {

// Reads the most recent error on `db`, so call it before any other call on that connection
// replaces the message.
StoreError error_of(sqlite3* db) { return StoreError::database(sqlite3_errmsg(db)); }

// SQLite takes lengths as int, so a size above INT_MAX would turn negative when cast; such text is
// refused here instead.
std::expected<void, StoreError> check_length(std::size_t length) {
  if (length > static_cast<std::size_t>(INT_MAX)) {
    return std::unexpected(StoreError::database("text is too long for the database"));
  }
  return {};
}

}  // namespace

std::expected<SqliteConnection, StoreError> SqliteConnection::open(const std::string& path,
                                                                   int flags) {
  sqlite3* db = nullptr;
  // sqlite3_open_v2 can return a handle even when it fails, so the message is read from that
  // handle and the handle is then closed; closing a null handle does nothing.
  const int result = sqlite3_open_v2(path.c_str(), &db, flags, nullptr);
  if (result != SQLITE_OK) {
    // With no handle at all, only the generic text for the result code is available.
    std::string message = db != nullptr ? sqlite3_errmsg(db) : sqlite3_errstr(result);
    sqlite3_close(db);
    return std::unexpected(StoreError::database(message + ": " + path));
  }
  return SqliteConnection(db);
}

std::expected<void, StoreError> SqliteConnection::set_busy_timeout(int milliseconds) {
  if (sqlite3_busy_timeout(db_.get(), milliseconds) != SQLITE_OK) {
    return std::unexpected(error_of(db_.get()));
  }
  return {};
}

std::expected<void, StoreError> SqliteConnection::execute_batch(std::string_view sql) {
  if (auto checked = check_length(sql.size()); !checked) {
    return checked;
  }
  // Each prepare compiles one statement and sets `tail` to the text after it; for "A; B;" the
  // first pass compiles A and leaves " B;" for the next pass.
  const char* rest = sql.data();
  const char* const end = sql.data() + sql.size();
  while (rest < end) {
    sqlite3_stmt* raw = nullptr;
    const char* tail = nullptr;
    if (sqlite3_prepare_v2(db_.get(), rest, static_cast<int>(end - rest), &raw, &tail) !=
        SQLITE_OK) {
      // Finalizing a null statement does nothing, so this is harmless whether or not prepare left
      // one.
      sqlite3_finalize(raw);
      return std::unexpected(error_of(db_.get()));
    }
    rest = tail;
    // `rest` has already moved to `tail`, so skipping an empty piece still makes progress and the
    // loop ends.
    if (raw == nullptr) {
      continue;  // only white space or a comment was left
    }
    // Finalizes the statement at the end of this pass or on the early return below.
    std::unique_ptr<sqlite3_stmt, decltype(&sqlite3_finalize)> statement(raw, &sqlite3_finalize);
    const int result = sqlite3_step(raw);
    if (result != SQLITE_ROW && result != SQLITE_DONE) {
      return std::unexpected(error_of(db_.get()));
    }
  }
  return {};
}

std::expected<SqliteStatement, StoreError> SqliteStatement::prepare(
    const SqliteConnection& connection, std::string_view sql) {
  if (auto checked = check_length(sql.size()); !checked) {
    return std::unexpected(checked.error());
  }
  sqlite3* db = connection.handle();
  sqlite3_stmt* raw = nullptr;
  // The exact size is passed, so the view need not end in a terminator; with no tail pointer, any
  // text after the first statement is ignored.
  if (sqlite3_prepare_v2(db, sql.data(), static_cast<int>(sql.size()), &raw, nullptr) !=
      SQLITE_OK) {
    sqlite3_finalize(raw);
    return std::unexpected(error_of(db));
  }
  // A null statement means the text held only white space or comments; refusing it means every
  // SqliteStatement holds a real statement.
  if (raw == nullptr) {
    return std::unexpected(StoreError::database("empty statement"));
  }
  return SqliteStatement(db, raw);
}

std::expected<void, StoreError> SqliteStatement::check_bind(int result) const {
  if (result != SQLITE_OK) {
    return std::unexpected(error_of(db_));
  }
  return {};
}

std::expected<void, StoreError> SqliteStatement::bind_text(int index, std::string_view text) {
  if (auto checked = check_length(text.size()); !checked) {
    return checked;
  }
  // An empty view may have no data; SQLite takes a null pointer for NULL, so never pass one.
  const char* data = text.data() != nullptr ? text.data() : "";
  // SQLITE_TRANSIENT makes SQLite copy the bytes, so `text` need not outlive this call.
  return check_bind(sqlite3_bind_text(statement_.get(), index, data, static_cast<int>(text.size()),
                                      SQLITE_TRANSIENT));
}

std::expected<void, StoreError> SqliteStatement::bind_optional_text(
    int index, const std::optional<std::string>& text) {
  // An empty optional is bound as SQL NULL, not as empty text.
  if (!text) {
    return check_bind(sqlite3_bind_null(statement_.get(), index));
  }
  return bind_text(index, *text);
}

std::expected<void, StoreError> SqliteStatement::bind_int64(int index, std::int64_t value) {
  return check_bind(sqlite3_bind_int64(statement_.get(), index, value));
}

// Any result other than a row or done, such as busy after the timeout or a failed constraint,
// becomes an error.
std::expected<bool, StoreError> SqliteStatement::step() {
  const int result = sqlite3_step(statement_.get());
  if (result == SQLITE_ROW) {
    return true;
  }
  if (result == SQLITE_DONE) {
    return false;
  }
  return std::unexpected(error_of(db_));
}

std::expected<void, StoreError> SqliteStatement::run_to_completion() {
  while (true) {
    auto row = step();
    if (!row) {
      return std::unexpected(row.error());
    }
    if (!*row) {
      return {};
    }
  }
}

std::expected<std::optional<std::string>, StoreError> SqliteStatement::first_row_text() {
  auto row = step();
  if (!row) {
    return std::unexpected(row.error());
  }
  // No row gives an empty optional, which is not the same as a row whose text is empty.
  if (!*row) {
    return std::optional<std::string>();
  }
  auto text = column_text(0);
  if (!text) {
    return std::unexpected(text.error());
  }
  return std::optional<std::string>(std::move(*text));
}

std::expected<std::string, StoreError> SqliteStatement::column_text(int index) const {
  sqlite3_stmt* statement = statement_.get();
  // The range is checked first so that an out-of-range index gets its own message naming the
  // column.
  if (index < 0 || index >= sqlite3_column_count(statement)) {
    return std::unexpected(
        StoreError::database("column " + std::to_string(index) + " is out of range"));
  }
  // The stored type is checked before reading, so a number or NULL fails instead of being
  // converted into text.
  if (sqlite3_column_type(statement, index) != SQLITE_TEXT) {
    return std::unexpected(
        StoreError::database("column " + std::to_string(index) + " does not hold text"));
  }
  const auto* data = reinterpret_cast<const char*>(sqlite3_column_text(statement, index));
  const int length = sqlite3_column_bytes(statement, index);
  // A null pointer with a non-zero length can only mean the conversion failed; a null pointer with
  // zero length is read as an empty string.
  if (data == nullptr && length != 0) {
    return std::unexpected(error_of(db_));  // out of memory while converting
  }
  std::string text = data != nullptr ? std::string(data, static_cast<std::size_t>(length)) : "";
  // Text is checked as UTF-8 before it is returned, so callers never receive invalid bytes.
  if (!is_valid_utf8(text)) {
    return std::unexpected(
        StoreError::database("column " + std::to_string(index) + " is not valid UTF-8"));
  }
  return text;
}

std::expected<std::optional<std::string>, StoreError> SqliteStatement::column_optional_text(
    int index) const {
  // NULL is handled here because column_text rejects every type but text; an index out of range
  // falls through so that column_text reports it.
  if (index >= 0 && index < sqlite3_column_count(statement_.get()) &&
      sqlite3_column_type(statement_.get(), index) == SQLITE_NULL) {
    return std::optional<std::string>();
  }
  auto text = column_text(index);
  if (!text) {
    return std::unexpected(text.error());
  }
  return std::optional<std::string>(std::move(*text));
}

}  // namespace quorvane
