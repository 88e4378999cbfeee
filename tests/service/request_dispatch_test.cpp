/*
 * Drives handle_request through a fixture that builds a fresh ServiceEnvironment on each call from
 * a temporary home's store, the fake printing platform and a setup-window callback that counts its
 * calls and can be made to fail. Two helpers write and read the settings table directly with
 * SQLite, so tests can plant a stored profile and later check that it was left as it was. The
 * tests pin the exact serialized replies for opening settings, for a lock that cannot be taken,
 * and for stored profiles that either fail to parse or parse but break a rule.
 */
#include "service/request_dispatch.h"

#include <sqlite3.h>

#include <gtest/gtest.h>

#include "printing/fake_spooler.h"
#include "printing/fakes.h"
#include "store/store.h"
#include "support/os_failures.h"
#include "support/temp_dir.h"

namespace quorvane {
namespace {

class RequestDispatch : public ::testing::Test {
 protected:
  ServiceResponse handle(NativeRequest request) {
    const ServiceEnvironment environment{
        home_.store_location(), PrintPlatform{spooler_, queries_, ports_},
        [this]() -> std::expected<void, std::string> {
          // Counted before the error check, so a failed start counts too; the OpenSettings test
          // expects 2 after one success and one failure.
          ++setup_windows_started_;
          // The callback captures this, so it reads setup_window_error_ when it runs; setting the
          // error between two handle calls changes only the later reply.
          if (setup_window_error_) return std::unexpected(*setup_window_error_);
          return {};
        }};
    return handle_request(std::move(request), environment);
  }

  void store_profile(const std::string& json) {
    // Each helper opens its own store on the same location; the test fails here if the store
    // cannot be opened.
    auto store = open_store(home_.store_location());
    ASSERT_TRUE(store.has_value());
    sqlite3_stmt* statement = nullptr;
    ASSERT_EQ(sqlite3_prepare_v2(store->connection().handle(),
                                 "INSERT OR REPLACE INTO settings(key, value) VALUES('profile', ?1)", -1,
                                 &statement, nullptr),
              SQLITE_OK);
    // SQLITE_TRANSIENT makes SQLite take its own copy of the text before the call returns.
    sqlite3_bind_text(statement, 1, json.c_str(), -1, SQLITE_TRANSIENT);
    EXPECT_EQ(sqlite3_step(statement), SQLITE_DONE);
    sqlite3_finalize(statement);
  }

  std::string stored_profile() {
    auto store = open_store(home_.store_location());
    sqlite3_stmt* statement = nullptr;
    // No key filter: whichever settings row comes first is read. An empty table gives an empty
    // string.
    sqlite3_prepare_v2(store->connection().handle(), "SELECT value FROM settings", -1, &statement, nullptr);
    std::string value = sqlite3_step(statement) == SQLITE_ROW
                            ? reinterpret_cast<const char*>(sqlite3_column_text(statement, 0))
                            : "";
    sqlite3_finalize(statement);
    return value;
  }

  testing::TempHome home_;
  // None of these requests prints.
  testing::FakeSpooler spooler_;
  testing::FakeQueries queries_;
  testing::FakeSerialPorts ports_;
  int setup_windows_started_ = 0;
  std::optional<std::string> setup_window_error_;
};

TEST_F(RequestDispatch, OpenSettingsStartsTheSetupWindowOrSaysWhyNot) {
  EXPECT_EQ(serialize_response(handle(request::OpenSettings{1})),
            R"({"ok":true,"status":"ready","message":"Settings opened"})");
  EXPECT_EQ(setup_windows_started_, 1);
  // The next start fails with this text, and the reply carries it unchanged as the message under
  // OPEN_SETTINGS_FAILED.
  setup_window_error_ = "Permission denied (os error 13)";
  EXPECT_EQ(serialize_response(handle(request::OpenSettings{1})),
            R"j({"ok":false,"status":"failed","code":"OPEN_SETTINGS_FAILED","message":"Permission denied (os error 13)"})j");
  EXPECT_EQ(setup_windows_started_, 2);
}

TEST_F(RequestDispatch, LockThatCannotBeTakenIsHelperBusy) {
  ASSERT_TRUE(open_store(home_.store_location()).has_value());
  // A directory where the lock file belongs cannot be opened as a file, so taking the lock fails
  // and the request is answered HELPER_BUSY with the OS text for that failure.
  std::filesystem::create_directories(home_.data_dir() / "operations.lock");
  EXPECT_EQ(serialize_response(handle(request::GetStatus{1})),
            R"j({"ok":false,"status":"failed","code":"HELPER_BUSY","message":")j" +
                testing::folder_opened_as_file_text() + "\"}");
}

TEST_F(RequestDispatch, UnreadableProfileRefusesEveryRequestAndIsKept) {
  ASSERT_TRUE(open_store(home_.store_location()).has_value());
  // The profile has no paperWidthIn, so parsing fails at column 11, the closing brace of this
  // 11-character text.
  store_profile(R"({"dpi":250})");
  const std::string refused =
      R"({"ok":false,"status":"failed","code":"DATABASE_ERROR","message":"settings data is invalid: missing field `paperWidthIn` at line 1 column 11"})";
  EXPECT_EQ(serialize_response(handle(request::GetStatus{1})), refused);
  EXPECT_EQ(serialize_response(handle(request::SaveSetup{1, AppSettings{}})), refused);
  EXPECT_EQ(serialize_response(handle(request::SetPaused{1, true})), refused);
  // The refused requests neither rewrote nor removed the unreadable row.
  EXPECT_EQ(stored_profile(), R"({"dpi":250})");
}

TEST_F(RequestDispatch, ProfileBreakingARuleFailsPauseAsDatabaseAndPrefixesAsSettings) {
  ASSERT_TRUE(open_store(home_.store_location()).has_value());
  const std::string old_profile =
      R"({"printerName":null,"paperWidthIn":2.0,"paperHeightIn":1.0,"dpi":250,"offsetXMm":0.0,"offsetYMm":0.0,"scalePercent":100.0,"logoData":null,"paused":false,"prefixes":["A"]})";
  store_profile(old_profile);
  // The same broken rule is reported as DATABASE_ERROR by SetPaused but as INVALID_SETTINGS by
  // SetPrefixes, with the same message text.
  EXPECT_EQ(serialize_response(handle(request::SetPaused{1, true})),
            R"({"ok":false,"status":"failed","code":"DATABASE_ERROR","message":"settings data is invalid: DPI must be 203 or 300"})");
  EXPECT_EQ(serialize_response(handle(request::SetPrefixes{1, {"b"}})),
            R"({"ok":false,"status":"failed","code":"INVALID_SETTINGS","message":"settings data is invalid: DPI must be 203 or 300"})");
  // GetStatus does not refuse this profile: it answers ready, unconfigured and without a
  // printerName.
  EXPECT_EQ(serialize_response(handle(request::GetStatus{1})),
            R"({"ok":true,"status":"ready","configured":false})");
  EXPECT_EQ(stored_profile(), old_profile);
}

}  // namespace
}  // namespace quorvane
