/*
 * Tests load_settings and store_settings against a real database file in a temporary home. Each
 * test opens a fresh store in SetUp, while DatabaseProbe opens the same file separately to plant
 * or read the single 'profile' row of the settings table without the store's validation. Storing
 * validates first and leaves the row untouched on failure. Loading parses without validating,
 * except that a logo over 650,000 bytes is first written whole to legacy-logo-data.txt in the data
 * folder and dropped from the row. Errors carry a kind and a text with a fixed prefix per kind.
 */
#include "store/settings_store.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <fstream>
#include <iterator>

#include "base/os_error.h"
#include "database_probe.h"
#include "store/settings_json.h"
#include "support/os_failures.h"
#include "support/temp_dir.h"

namespace quorvane {
namespace {

using testing::DatabaseProbe;
using testing::Row;
using testing::TempHome;

// Exact JSON text of a default record as stored; rows are compared as strings, so field order,
// float spelling such as 2.0 and null for absent values all matter.
constexpr const char* kDefaultProfile =
    "{\"printerName\":null,\"paperWidthIn\":2.0,\"paperHeightIn\":1.0,\"dpi\":203,"
    "\"offsetXMm\":0.0,\"offsetYMm\":0.0,\"scalePercent\":100.0,\"logoData\":null,"
    "\"paused\":false,\"prefixes\":[\"A\",\"B\",\"C\",\"D\",\"E\",\"F\",\"G\"]}";

// A PNG data URL of exactly length bytes, prefix included, so 650'000 is at the logo limit and
// 650'001 one byte over.
std::string logo_of_length(std::size_t length) {
  const std::string prefix = "data:image/png;base64,";
  return prefix + std::string(length - prefix.size(), 'Q');
}

std::string read_file(const std::filesystem::path& path) {
  // Binary mode keeps the bytes untranslated for exact comparison with the logo.
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

class SettingsStoreTest : public ::testing::Test {
 protected:
  void SetUp() override {
    auto opened = open_store(home_.store_location());
    // A fatal failure here skips the test body, so every test can dereference store_.
    ASSERT_TRUE(opened.has_value()) << opened.error().text();
    store_.emplace(std::move(*opened));
  }

  std::filesystem::path legacy_logo() const { return home_.data_dir() / "legacy-logo-data.txt"; }
  // A second connection to the same file, used to plant or read rows behind the store.
  DatabaseProbe probe() const { return DatabaseProbe(home_.data_dir() / "quorvane.sqlite3"); }

  // Puts a profile row in place the way an older version or a hand edit would: unvalidated.
  void put_profile(const std::string& value) {
    auto db = probe();
    // Clearing first leaves exactly one profile row, whatever the store wrote before.
    db.execute("DELETE FROM settings");
    db.execute_bound("INSERT INTO settings VALUES('profile', ?1)", value);
  }
  void put_profile(const AppSettings& settings) {
    std::string json;
    // Uses the JSON writer, not store_settings, so rule-breaking records can be planted.
    app_settings_to_json(settings, json);
    put_profile(json);
  }

  std::vector<Row> rows() { return probe().query("SELECT key, value FROM settings"); }

  TempHome home_;
  std::optional<Store> store_;
};

TEST_F(SettingsStoreTest, EmptyTableGivesTheDefaultsAndStaysEmpty) {
  auto settings = load_settings(*store_);
  ASSERT_TRUE(settings.has_value()) << settings.error().text();
  EXPECT_EQ(*settings, AppSettings{});
  EXPECT_TRUE(rows().empty());
}

TEST_F(SettingsStoreTest, StoredSettingsLoadBackAndReplaceTheRow) {
  ASSERT_TRUE(store_settings(*store_, AppSettings{}).has_value());
  EXPECT_EQ(rows(), (std::vector<Row>{{"profile", kDefaultProfile}}));

  AppSettings changed;
  changed.printerName = "p21:COM4";
  changed.paperWidthIn = 40.0F / 25.4F;
  changed.paperHeightIn = 14.0F / 25.4F;
  changed.dpi = 300;
  changed.offsetXMm = -2.75F;
  changed.offsetYMm = 0.1F;
  changed.scalePercent = 97.5F;
  changed.logoData = "data:image/svg+xml,%3Csvg%20xmlns%3D%22%22%2F%3E";
  changed.paused = true;
  changed.prefixes = {"F", "I"};
  auto stored = store_settings(*store_, changed);
  ASSERT_TRUE(stored.has_value()) << stored.error().text();
  // A second store replaces the row rather than adding one.
  EXPECT_EQ(rows().size(), 1U);

  auto loaded = load_settings(*store_);
  ASSERT_TRUE(loaded.has_value()) << loaded.error().text();
  EXPECT_EQ(*loaded, changed);
}

TEST_F(SettingsStoreTest, RecordBreakingARuleIsNotStored) {
  ASSERT_TRUE(store_settings(*store_, AppSettings{}).has_value());
  struct Case {
    const char* description;
    void (*change)(AppSettings&);
    const char* text;
  };
  const Case cases[] = {
      {"dpi", [](AppSettings& s) { s.dpi = 250; },
       "settings data is invalid: DPI must be 203 or 300"},
      {"empty logo", [](AppSettings& s) { s.logoData = ""; },
       "settings data is invalid: Logo must be a PNG, JPEG, or SVG smaller than 650 KB after "
       "resizing"},
      {"no prefixes", [](AppSettings& s) { s.prefixes.clear(); },
       "settings data is invalid: At least one random listing prefix is required"},
  };
  for (const Case& row : cases) {
    AppSettings settings;
    // paused differs from the default, so any partial write would show up against kDefaultProfile.
    settings.paused = true;
    row.change(settings);
    auto stored = store_settings(*store_, settings);
    ASSERT_FALSE(stored.has_value()) << row.description;
    EXPECT_EQ(stored.error().kind(), StoreError::Kind::InvalidSettings) << row.description;
    EXPECT_EQ(stored.error().text(), row.text) << row.description;
    EXPECT_EQ(rows(), (std::vector<Row>{{"profile", kDefaultProfile}})) << row.description;
  }
}

TEST_F(SettingsStoreTest, StoredRecordIsLoadedWithoutValidation) {
  AppSettings odd;
  odd.dpi = 250;
  odd.prefixes.clear();
  // Validation runs only on store: the rule-breaking row loads as it is, and storing it back fails
  // on dpi rather than on the empty prefixes.
  put_profile(odd);
  auto loaded = load_settings(*store_);
  ASSERT_TRUE(loaded.has_value()) << loaded.error().text();
  EXPECT_EQ(*loaded, odd);
  auto stored = store_settings(*store_, *loaded);
  ASSERT_FALSE(stored.has_value());
  EXPECT_EQ(stored.error().text(), "settings data is invalid: DPI must be 203 or 300");
}

TEST_F(SettingsStoreTest, BrokenProfileFailsEveryLoadWithTheReadersText) {
  // Non-JSON text, an object holding only dpi, trailing text and an array are all rejected by the
  // reader.
  const char* broken[] = {"not json", "{\"dpi\":203}", "{}  x", "[1,2]"};
  for (const char* text : broken) {
    put_profile(text);
    const auto reader = parse_app_settings(text);
    ASSERT_FALSE(reader.has_value()) << text;
    // The second attempt shows a failed load neither repairs nor deletes the row.
    for (int attempt = 0; attempt < 2; ++attempt) {
      auto loaded = load_settings(*store_);
      ASSERT_FALSE(loaded.has_value()) << text;
      EXPECT_EQ(loaded.error().kind(), StoreError::Kind::InvalidSettings) << text;
      EXPECT_EQ(loaded.error().text(), "settings data is invalid: " + reader.error().text())
          << text;
      EXPECT_NE(loaded.error().text().find(" at line 1 column "), std::string::npos) << text;
    }
  }
}

TEST_F(SettingsStoreTest, NonTextProfileIsADatabaseError) {
  // A BLOB rather than text is a database error, not invalid settings.
  probe().execute("INSERT INTO settings VALUES('profile', X'7B7D')");
  auto loaded = load_settings(*store_);
  ASSERT_FALSE(loaded.has_value());
  EXPECT_EQ(loaded.error().kind(), StoreError::Kind::Database);
  EXPECT_TRUE(loaded.error().text().starts_with("database error: ")) << loaded.error().text();
}

TEST_F(SettingsStoreTest, LogoAtTheLimitStaysInTheRow) {
  AppSettings settings;
  settings.logoData = logo_of_length(650'000);
  put_profile(settings);
  const auto before = rows();
  auto loaded = load_settings(*store_);
  ASSERT_TRUE(loaded.has_value()) << loaded.error().text();
  EXPECT_EQ(*loaded, settings);
  EXPECT_EQ(rows(), before);
  // At exactly 650,000 bytes the logo stays in the row and no legacy file is made.
  EXPECT_FALSE(std::filesystem::exists(legacy_logo()));
}

TEST_F(SettingsStoreTest, OversizeLogoIsMovedToTheLegacyFileOnce) {
  AppSettings settings;
  settings.printerName = "Label Printer";
  settings.logoData = logo_of_length(650'001);
  put_profile(settings);

  // Over the limit the whole logo goes to the legacy file and is dropped from both the returned
  // record and the row.
  auto loaded = load_settings(*store_);
  ASSERT_TRUE(loaded.has_value()) << loaded.error().text();
  AppSettings without_logo = settings;
  without_logo.logoData.reset();
  EXPECT_EQ(*loaded, without_logo);
  EXPECT_EQ(read_file(legacy_logo()), *settings.logoData);

  std::string expected_row;
  app_settings_to_json(without_logo, expected_row);
  EXPECT_EQ(rows(), (std::vector<Row>{{"profile", expected_row}}));

  std::filesystem::remove(legacy_logo());
  // With the logo gone from the row, a second load writes no file.
  auto again = load_settings(*store_);
  ASSERT_TRUE(again.has_value()) << again.error().text();
  EXPECT_EQ(*again, without_logo);
  EXPECT_FALSE(std::filesystem::exists(legacy_logo()));
}

TEST_F(SettingsStoreTest, LegacyFileIsOverwrittenWhole) {
  // 800,000 bytes replaced by a 700,000-byte logo with no leftover tail shows the file is
  // truncated first.
  std::ofstream(legacy_logo()) << std::string(800'000, 'z');
  AppSettings settings;
  settings.logoData = logo_of_length(700'000);
  put_profile(settings);
  ASSERT_TRUE(load_settings(*store_).has_value());
  EXPECT_EQ(read_file(legacy_logo()), *settings.logoData);
}

TEST_F(SettingsStoreTest, OversizeLogoWithAnotherBrokenRuleFailsAfterWritingTheFile) {
  AppSettings settings;
  settings.dpi = 250;
  settings.logoData = logo_of_length(650'001);
  put_profile(settings);
  const auto before = rows();
  for (int attempt = 0; attempt < 2; ++attempt) {
    // Removing the file each time shows every failed load writes it again, since the row keeps the
    // logo when another rule fails.
    std::filesystem::remove(legacy_logo());
    auto loaded = load_settings(*store_);
    ASSERT_FALSE(loaded.has_value());
    EXPECT_EQ(loaded.error().text(), "settings data is invalid: DPI must be 203 or 300");
    EXPECT_EQ(read_file(legacy_logo()), *settings.logoData);
    EXPECT_EQ(rows(), before);
  }
}

TEST_F(SettingsStoreTest, UnwritableLegacyFileIsAFileSystemErrorAndKeepsTheRow) {
  // A folder at the legacy path cannot be opened as a file, so the load fails and the oversize
  // logo stays in the row.
  std::filesystem::create_directory(legacy_logo());
  AppSettings settings;
  settings.logoData = logo_of_length(650'001);
  put_profile(settings);
  const auto before = rows();
  auto loaded = load_settings(*store_);
  ASSERT_FALSE(loaded.has_value());
  EXPECT_EQ(loaded.error().kind(), StoreError::Kind::FileSystem);
  EXPECT_EQ(loaded.error().text(), "file system error: " + testing::folder_opened_as_file_text());
  EXPECT_EQ(rows(), before);
}

}  // namespace
}  // namespace quorvane
