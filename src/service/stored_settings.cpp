/*
 * Opens a store and loads its settings as one step, converting either failure to its display text
 * and moving both results into one record.
 */
#include "service/stored_settings.h"

#include "store/settings_store.h"

namespace quorvane {

std::expected<StoreWithSettings, std::string> open_store_with_settings(const StoreLocation& location) {
  auto store = open_store(location);
  if (!store) {
    return std::unexpected(store.error().text());
  }
  auto settings = load_settings(*store);
  if (!settings) {
    return std::unexpected(settings.error().text());
  }
  return StoreWithSettings{std::move(*store), std::move(*settings)};
}

}  // namespace quorvane
