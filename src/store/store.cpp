#include "store/store.h"

#include <optional>
#include <string>

#include "base/file_io.h"
#include "base/path_text.h"
#include "store/store_sql.h"

namespace quorvane {

namespace {

// SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_URI | SQLITE_OPEN_NOMUTEX
constexpr int kOpenFlags = 0x8046;
constexpr int kBusyTimeoutMs = 5000;

}  // namespace

std::expected<Store, StoreError> open_store(const StoreLocation& location) {
  auto found = location.data_dir();
  if (!found) return std::unexpected(std::move(found.error()));
  std::filesystem::path data_dir = std::move(*found);
  // Quorvane/Quorvane/data are the program's own folders.
  if (auto created = create_private_folders(data_dir, 3); !created) {
    return std::unexpected(StoreError::file_system(std::move(created.error())));
  }

  const std::filesystem::path database_file = data_dir / "quorvane.sqlite3";
  const std::optional<std::string> database_path = path_utf8(database_file);
  if (!database_path || database_path->find('\0') != std::string::npos) {
    return std::unexpected(
        StoreError::database("database path is not valid UTF-8 text"));
  }

  auto connection = SqliteConnection::open(*database_path, kOpenFlags);
  if (!connection) {
    return std::unexpected(connection.error());
  }
  // SQLite makes a new database 0644 and gives its journals the database's own mode, so the
  // database is made private before anything is written, and what an older version left too.
  for (const char* suffix : {"", "-wal", "-shm", "-journal"}) {
    std::filesystem::path file = database_file;
    file += suffix;
    if (auto tightened = make_file_private(file); !tightened) {
      return std::unexpected(StoreError::file_system(std::move(tightened.error())));
    }
  }
  if (auto timeout = connection->set_busy_timeout(kBusyTimeoutMs); !timeout) {
    return std::unexpected(timeout.error());
  }
  if (auto schema = connection->execute_batch(store_sql::kSchemaBatch); !schema) {
    return std::unexpected(schema.error());
  }
  return Store(std::move(data_dir), std::move(*connection));
}

}  // namespace quorvane
