#pragma once

#include <expected>
#include <filesystem>
#include <optional>

#include "store/store_error.h"

namespace quorvane {

// Where the store lives. The program finds it once from the user's known folders and hands it to
// every open, so that nothing below the roles asks the system where the user's data is.
class StoreLocation {
 public:
  // The local application data folder, provided the roaming one can be obtained too; otherwise
  // a location whose every open fails with DataDirUnavailable.
  [[nodiscard]] static StoreLocation from_known_folders();

  // The store of a user whose local application data folder is `local_app_data`.
  [[nodiscard]] static StoreLocation under(std::filesystem::path local_app_data);

  // <local>/Quorvane/Quorvane/data, or DataDirUnavailable.
  [[nodiscard]] std::expected<std::filesystem::path, StoreError> data_dir() const;

 private:
  explicit StoreLocation(std::optional<std::filesystem::path> local_app_data)
      : local_app_data_(std::move(local_app_data)) {}

  std::optional<std::filesystem::path> local_app_data_;
};

}  // namespace quorvane
