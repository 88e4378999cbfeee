#include "store/store_location.h"

#include "platform/known_folders.h"

namespace quorvane {

StoreLocation StoreLocation::from_known_folders() {
  auto local = platform::local_app_data_folder();
  // Only the local folder is used, but a user without a roaming folder is not set up properly.
  if (!local || !platform::roaming_app_data_folder()) return StoreLocation(std::nullopt);
  return StoreLocation(std::move(local));
}

StoreLocation StoreLocation::under(std::filesystem::path local_app_data) {
  return StoreLocation(std::move(local_app_data));
}

std::expected<std::filesystem::path, StoreError> StoreLocation::data_dir() const {
  if (!local_app_data_) return std::unexpected(StoreError::data_dir_unavailable());
  return *local_app_data_ / "Quorvane" / "Quorvane" / "data";
}

}  // namespace quorvane
