#include <gtest/gtest.h>

#include "app/host_session.h"
#include "support/host_process.h"

namespace quorvane::testing {
namespace {

const std::string kGetStatus = R"({"type":"get_status","version":1})";
const std::string kReadyStatus = R"({"ok":true,"status":"ready","configured":false})";

// Some browsers hand over non-blocking pipes: a read before the next request has arrived, or a
// write into a full pipe, must wait instead of ending the conversation.
TEST(HostFraming, NonBlockingPipesWaitForTheNextRequestAndForRoom) {
  HostSession session;
  ProgramConversation host(kExecutable, {"--native-host"}, session.environment(), true);
  // Each request arrives only once the host, having found its input empty, waits for it.
  ASSERT_TRUE(host.wait_until_polling());
  EXPECT_EQ(host.exchange(kGetStatus), kReadyStatus);
  ASSERT_TRUE(host.wait_until_polling());
  // A reply several times the size of the pipe, read only once the host waits for room: once it
  // has begun its reply it has read the whole request, and sleeps in poll() only because its
  // output is full.
  const std::string logo = "\"data:image/png;" + std::string(400'000, 'A') + "\"";
  const std::string save =
      R"({"type":"save_setup","version":1,"settings":{"printerName":null,"paperWidthIn":2,"paperHeightIn":1,"dpi":203,"offsetXMm":0,"offsetYMm":0,"scalePercent":100,"logoData":)" +
      logo + R"(,"paused":false,"prefixes":["F"]}})";
  host.send(save);
  ASSERT_TRUE(host.wait_until_output_unread());
  ASSERT_TRUE(host.wait_until_polling()) << "the host did not wait for room in its output";
  const std::string saved = host.receive();
  EXPECT_EQ(saved.substr(0, 30), R"({"ok":true,"setup":{"printers")");
  EXPECT_GT(saved.size(), 400'000U);
  ASSERT_TRUE(host.wait_until_polling());
  EXPECT_EQ(host.exchange(kGetStatus), kReadyStatus);
  const auto run = host.finish();
  EXPECT_EQ(run.exit_code, 0);
  EXPECT_EQ(run.standard_error, "");
  EXPECT_EQ(run.standard_output, "");
}

}  // namespace
}  // namespace quorvane::testing
