#pragma once

#include <expected>
#include <string>

#include "settings/app_settings.h"
#include "store/store.h"
#include "store/store_location.h"

namespace quorvane {

// A store opened for one answer, with the settings read from it.
struct StoreWithSettings {
  Store store;
  AppSettings settings;
};

// Opens a store of its own at `location` and reads its settings; fails with the display text of
// whichever fails first. Takes no lock.
[[nodiscard]] std::expected<StoreWithSettings, std::string> open_store_with_settings(
    const StoreLocation& location);

}  // namespace quorvane
