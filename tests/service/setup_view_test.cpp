/*
 * Tests load_app_state, which reads the stored settings from a temporary home and then the printer
 * list through fake queries, along with the two serialized forms of its result. app_state_to_value
 * followed by json::to_compact gives the native form, with keys sorted and floats widened to
 * double digits. serialize_app_state gives the page form, with members in a fixed order and floats
 * in their short float text. The tests pin both default forms byte for byte and compare the two
 * forms on a filled state. They also check that a failing printer query or unreadable settings
 * stop loading with the expected error text.
 */
#include "service/setup_view.h"

#include <gtest/gtest.h>

#include <sqlite3.h>

#include "json/writer.h"
#include "printing/fakes.h"
#include "store/settings_store.h"
#include "store/store.h"
#include "support/temp_dir.h"

namespace quorvane {
namespace {

const std::string kDefaultNative =
    R"({"printers":[],"recentJobs":[],"settings":{"dpi":203,"logoData":null,"offsetXMm":0.0,"offsetYMm":0.0,"paperHeightIn":1.0,"paperWidthIn":2.0,"paused":false,"prefixes":["A","B","C","D","E","F","G"],"printerName":null,"scalePercent":100.0}})";
const std::string kDefaultPage =
    R"({"settings":{"printerName":null,"paperWidthIn":2.0,"paperHeightIn":1.0,"dpi":203,"offsetXMm":0.0,"offsetYMm":0.0,"scalePercent":100.0,"logoData":null,"paused":false,"prefixes":["A","B","C","D","E","F","G"]},"printers":[],"recentJobs":[]})";

TEST(SetupView, BothFormsOfTheDefaultViewMatchByteForByte) {
  testing::TempHome home;
  testing::FakeQueries queries;
  // Nothing is stored and the fake has no printers set, which gives the default settings and empty
  // printers and recentJobs lists.
  auto state = load_app_state(home.store_location(), queries);
  ASSERT_TRUE(state.has_value()) << state.error();
  EXPECT_EQ(json::to_compact(app_state_to_value(*state)), kDefaultNative);
  EXPECT_EQ(serialize_app_state(*state), kDefaultPage);
}

TEST(SetupView, FormsDifferInOrderAndRealsButCarryTheSameValues) {
  AppState state;
  state.settings.printerName = "";
  // 40 mm expressed in inches, rounded to float. The native form widens it to 1.574803113937378
  // and the page form keeps 1.5748031; 14 mm likewise gives 0.5511810779571533 and 0.5511811.
  state.settings.paperWidthIn = static_cast<float>(40.0 / 25.4);
  state.settings.paperHeightIn = static_cast<float>(14.0 / 25.4);
  // The non-ASCII display name is written as-is in both forms.
  state.printers = {{"p21:COM5", "P21 (P21 Bluetooth · experimental)", false}};
  // The two nullopt fields, error and spoolReference, are written as null in both forms rather
  // than left out.
  state.recentJobs = {{"s1:F24", "s1:F24", "F24", "{}", "queued", "t1", "t2", std::nullopt, std::nullopt}};
  const std::string native = json::to_compact(app_state_to_value(state));
  const std::string page = serialize_app_state(state);
  EXPECT_NE(native.find(R"("paperHeightIn":0.5511810779571533,"paperWidthIn":1.574803113937378)"), std::string::npos) << native;
  EXPECT_NE(page.find(R"("paperWidthIn":1.5748031,"paperHeightIn":0.5511811)"), std::string::npos) << page;
  EXPECT_NE(native.find(R"("printerName":"")"), std::string::npos);
  EXPECT_NE(page.find(R"({"printerName":"")"), std::string::npos);
  EXPECT_NE(native.find(R"j("printers":[{"displayName":"P21 (P21 Bluetooth · experimental)","isDefault":false,"name":"p21:COM5"}])j"), std::string::npos) << native;
  EXPECT_NE(page.find(R"j("printers":[{"name":"p21:COM5","displayName":"P21 (P21 Bluetooth · experimental)","isDefault":false}])j"), std::string::npos) << page;
  EXPECT_NE(native.find(R"("recentJobs":[{"code":"F24","createdAt":"t1","error":null,"jobId":"s1:F24","payloadJson":"{}","sourceJobId":"s1:F24","spoolReference":null,"status":"queued","updatedAt":"t2"}])"), std::string::npos) << native;
  EXPECT_NE(page.find(R"("recentJobs":[{"jobId":"s1:F24","sourceJobId":"s1:F24","code":"F24","payloadJson":"{}","status":"queued","createdAt":"t1","updatedAt":"t2","error":null,"spoolReference":null}])"), std::string::npos) << page;
}

TEST(SetupView, FailingPrinterListStopsBeforeTheJournal) {
  testing::TempHome home;
  testing::FakeQueries queries;
  // The system printer query exits with status 1. The error takes its stderr text with the
  // trailing newline trimmed.
  queries.answer(platform::PrinterQueryKind::SystemPrinters, platform::ProcessOutput{1, "", "spooler down\n"});
  auto state = load_app_state(home.store_location(), queries);
  ASSERT_FALSE(state.has_value());
  EXPECT_EQ(state.error(), "unable to enumerate printers: spooler down");
}

TEST(SetupView, UnreadableStoredSettingsAreTheStoreText) {
  testing::TempHome home;
  testing::FakeQueries queries;
  {
    // Opened in its own scope, so this store handle is gone before load_app_state opens the
    // location.
    auto store = open_store(home.store_location());
    ASSERT_TRUE(store.has_value());
    sqlite3_exec(store->connection().handle(), "INSERT INTO settings(key, value) VALUES('profile', '{')",
                 nullptr, nullptr, nullptr);
  }
  auto state = load_app_state(home.store_location(), queries);
  ASSERT_FALSE(state.has_value());
  EXPECT_EQ(state.error(), "settings data is invalid: EOF while parsing an object at line 1 column 1");
  // Settings are read first, so a settings failure returns before any printer query is made.
  EXPECT_TRUE(queries.asked.empty()) << "the printer list was read after the settings failed";
}

}  // namespace
}  // namespace quorvane
