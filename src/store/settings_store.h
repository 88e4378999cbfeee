#pragma once

#include <expected>

#include "settings/app_settings.h"
#include "store/store.h"
#include "store/store_error.h"

namespace quorvane {

// The stored settings, or the defaults while none are stored (nothing is written then). A stored
// logo over 650,000 bytes is moved to legacy-logo-data.txt in the data folder and the settings
// are stored again without it. Fails with Database, InvalidSettings or FileSystem.
[[nodiscard]] std::expected<AppSettings, StoreError> load_settings(const Store& store);

// Validates the record and replaces the stored settings with it. Fails with InvalidSettings
// (carrying the broken rule's message) or Database; on failure nothing is written.
[[nodiscard]] std::expected<void, StoreError> store_settings(const Store& store,
                                                             const AppSettings& settings);

}  // namespace quorvane
