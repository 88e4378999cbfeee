#pragma once

#include <expected>
#include <filesystem>
#include <string_view>

#include "store/sqlite.h"
#include "store/store_error.h"
#include "store/store_location.h"

namespace quorvane {

// An open per-user store: the data folder and one database connection. Opened for one unit of
// work and closed when it goes away; use it only on the thread that opened it.
class Store {
 public:
  [[nodiscard]] const std::filesystem::path& data_dir() const { return data_dir_; }
  [[nodiscard]] const SqliteConnection& connection() const { return connection_; }

 private:
  friend std::expected<Store, StoreError> open_store(const StoreLocation& location);

  Store(std::filesystem::path data_dir, SqliteConnection connection)
      : data_dir_(std::move(data_dir)), connection_(std::move(connection)) {}

  std::filesystem::path data_dir_;
  SqliteConnection connection_;
};

// Creates the data folder of `location` and the database when missing and applies the schema.
// Fails with DataDirUnavailable, FileSystem or Database.
[[nodiscard]] std::expected<Store, StoreError> open_store(const StoreLocation& location);

}  // namespace quorvane
