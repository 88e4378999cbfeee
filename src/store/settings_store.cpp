/*
 * Loads and stores the settings profile as one JSON text in the store. load_settings returns
 * default settings when no profile row exists, and fails with invalid_settings when the text does
 * not parse. store_settings validates before writing, so a record that breaks a rule never reaches
 * the database.
 */
#include "store/settings_store.h"

#include <string>
#include <string_view>

#include "base/file_io.h"
#include "store/settings_json.h"
#include "store/settings_rules.h"
#include "store/sqlite.h"
#include "store/store_sql.h"

namespace quorvane {
namespace {

constexpr std::size_t kMaxLogoBytes = 650'000;

std::expected<std::optional<std::string>, StoreError> read_profile(const Store& store) {
  auto statement = SqliteStatement::prepare(store.connection(), store_sql::kLoadSettings);
  if (!statement) {
    return std::unexpected(statement.error());
  }
  return statement->first_row_text();
}

}  // namespace

std::expected<AppSettings, StoreError> load_settings(const Store& store) {
  auto profile = read_profile(store);
  if (!profile) {
    return std::unexpected(profile.error());
  }
  if (!*profile) {
    return AppSettings{};
  }
  auto settings = parse_app_settings(**profile);
  if (!settings) {
    return std::unexpected(StoreError::invalid_settings(settings.error().text()));
  }
  // A logo longer than the limit is written to legacy-logo-data.txt in the data directory and
  // dropped from the record. The record is then stored again, so later loads take this short path,
  // and that store validates the rest of the record too.
  if (!settings->logoData || settings->logoData->size() <= kMaxLogoBytes) {
    return std::move(*settings);
  }

  if (auto written = write_whole_file(store.data_dir() / "legacy-logo-data.txt",
                                      *settings->logoData);
      !written) {
    return std::unexpected(StoreError::file_system(written.error()));
  }
  settings->logoData.reset();
  if (auto stored = store_settings(store, *settings); !stored) {
    return std::unexpected(stored.error());
  }
  return std::move(*settings);
}

std::expected<void, StoreError> store_settings(const Store& store, const AppSettings& settings) {
  if (auto broken = validate_settings(settings)) {
    return std::unexpected(StoreError::invalid_settings(std::move(*broken)));
  }
  std::string json;
  app_settings_to_json(settings, json);

  auto statement = SqliteStatement::prepare(store.connection(), store_sql::kStoreSettings);
  if (!statement) {
    return std::unexpected(statement.error());
  }
  if (auto bound = statement->bind_text(1, json); !bound) {
    return bound;
  }
  return statement->run_to_completion();
}

}  // namespace quorvane
