#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <thread>

#include "app/host_session.h"
#include "support/host_process.h"
#include "support/temp_dir.h"

namespace quorvane::testing {
namespace {

// An upgrade replaces or removes the running executable's file while a host runs; the setup
// window must still open, from the program now installed at the path, or else from the running one.
TEST(HostRequests, OpenSettingsAfterAnUpgradeStartsTheInstalledOrTheRunningProgram) {
  namespace fs = std::filesystem;
  const std::string get_status = R"({"type":"get_status","version":1})";
  const std::string open_settings = R"({"type":"open_settings","version":1})";
  const std::string opened = R"({"ok":true,"status":"ready","message":"Settings opened"})";
  const auto wait_for = [](const fs::path& path) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(120);
    while (!fs::exists(path) && std::chrono::steady_clock::now() < deadline) {
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return fs::exists(path);
  };

  HostSession session;
  TempDir install;
  const fs::path program = install.path() / "quorvane";
  {
    fs::copy_file(kExecutable, program);
    ProgramConversation host(program, {"--native-host"}, session.environment());
    ASSERT_EQ(host.exchange(get_status), R"({"ok":true,"status":"ready","configured":false})");
    // The new version, a stand-in that notes how it was started, is moved into place.
    const fs::path marker = install.path() / "started";
    std::ofstream(install.path() / "new") << "#!/bin/sh\necho \"$@\" > '" << marker.string()
                                          << ".tmp' && mv '" << marker.string() << ".tmp' '"
                                          << marker.string() << "'\n";
    fs::permissions(install.path() / "new", fs::perms::owner_all);
    fs::rename(install.path() / "new", program);
    EXPECT_EQ(host.exchange(open_settings), opened);
    ASSERT_TRUE(wait_for(marker)) << "the installed program was not started";
    std::ifstream in(marker);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), "--gui\n");
    const auto run = host.finish();
    EXPECT_EQ(run.exit_code, 0);
    EXPECT_EQ(run.standard_error, "");
  }
  {
    fs::remove(program);
    fs::copy_file(kExecutable, program);
    ProgramConversation host(program, {"--native-host"}, session.environment());
    ASSERT_EQ(host.exchange(get_status), R"({"ok":true,"status":"ready","configured":false})");
    fs::remove(program);
    EXPECT_EQ(host.exchange(open_settings), opened);
    // The running program started in the desktop role: it refreshed the browser registration.
    const auto manifest = session.data_dir().parent_path().parent_path().parent_path() / "Quorvane" /
                          "com.quorvane.host.json";
    EXPECT_TRUE(wait_for(manifest)) << "no desktop process ran";
    const auto run = host.finish();
    EXPECT_EQ(run.exit_code, 0);
    EXPECT_EQ(run.standard_error.find("native messaging host failed"), std::string::npos) << run.standard_error;
  }
}

}  // namespace
}  // namespace quorvane::testing
