/*
 * Checks that an open_settings request is answered as ready at once, and that the desktop process
 * it starts then writes the browser registration manifest.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "app/host_session.h"
#include "support/host_process.h"

namespace quorvane::testing {
namespace {

TEST(HostRequests, OpenSettingsAnswersWhileTheSetupProcessStarts) {
  HostSession session;
  // The single request frame goes to a host session, and split_frames cuts its standard output
  // back into reply frames.
  const auto run = session.serve({R"({"type":"open_settings","version":1})"});
  EXPECT_EQ(run.exit_code, 0);
  EXPECT_EQ(split_frames(run.standard_output),
            std::vector<std::string>{R"({"ok":true,"status":"ready","message":"Settings opened"})"});
  // The desktop process refreshes the browser registration before it needs a display.
  const auto manifest = session.data_dir().parent_path().parent_path().parent_path() / "Quorvane" /
                        "com.quorvane.host.json";
  // Polls every 20 ms until the manifest exists or 120 seconds pass, and the check after the loop
  // tells which of the two ended it.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(120);
  while (!std::filesystem::exists(manifest) && std::chrono::steady_clock::now() < deadline) {
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  EXPECT_TRUE(std::filesystem::exists(manifest)) << "no desktop process ran: " << manifest;
}

}  // namespace
}  // namespace quorvane::testing
