/*
 * Checks this platform's registry tool, which takes reg.exe-style add and delete command lines for
 * one browser host key and turns them into symbolic links in each browser's native-messaging
 * folder under the temporary home. Every check is built from links(), so those two paths are what
 * the tool must produce. The last test drives register_host and unregister_host from end to end
 * through the same layer.
 */
#include "platform/browser_registry.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>

#include "registration/host_registration.h"
#include "support/temp_dir.h"

namespace quorvane {
namespace {

namespace fs = std::filesystem;

// The only key the tool accepts. The refused rows below show that a different parent key, a '..'
// name or a name holding a slash all fail.
constexpr const char* kKey = "HKCU\\Software\\Google\\Chrome\\NativeMessagingHosts\\com.quorvane.host";

class BrowserRegistryTest : public ::testing::Test {
 protected:
  std::vector<fs::path> links() const {
    return {home.home() / ".config/google-chrome/NativeMessagingHosts/com.quorvane.host.json",
            home.home() / ".config/chromium/NativeMessagingHosts/com.quorvane.host.json"};
  }
  // A value in the result is the tool's exit code. /ve sets the key's default value to the
  // manifest path, and /f replaces whatever is already there.
  std::expected<int, int> add(const fs::path& manifest) const {
    return tool->run({"add", kKey, "/ve", "/t", "REG_SZ", "/d", manifest.string(), "/f"});
  }
  std::expected<int, int> remove() const { return tool->run({"delete", kKey, "/f"}); }

  testing::TempHome home;
  std::unique_ptr<platform::RegistryTool> tool = platform::system_registry_tool();
};

TEST_F(BrowserRegistryTest, AddLinksEachBrowsersHostFileToTheManifestReplacingWhatWasThere) {
  const fs::path manifest = home.home() / "manifest.json";
  std::ofstream(manifest) << "{}";
  fs::create_directories(links()[0].parent_path());
  // A regular file already at the first link must give way to the new link.
  std::ofstream(links()[0]) << "an older registration";

  EXPECT_EQ(add(manifest), 0);
  for (const auto& link : links()) {
    ASSERT_TRUE(fs::is_symlink(link)) << link;
    EXPECT_EQ(fs::read_symlink(link), manifest);
  }
  EXPECT_EQ(add(manifest), 0);  // again: the links are replaced
}

TEST_F(BrowserRegistryTest, DeleteRemovesTheLinksAndFailsWhenNoneExists) {
  const fs::path manifest = home.home() / "manifest.json";
  ASSERT_EQ(add(manifest), 0);  // a dangling link is still a registration
  EXPECT_EQ(remove(), 0);
  // symlink_status sees a link even when its target is gone, so this fails if any link is left,
  // dangling or not.
  for (const auto& link : links()) EXPECT_FALSE(fs::exists(fs::symlink_status(link))) << link;
  EXPECT_EQ(remove(), 1);
}

TEST_F(BrowserRegistryTest, UnknownArgumentsFail) {
  // Each row breaks one rule: no arguments, an unknown verb, a relative manifest path, a key
  // outside the browser's key, a name that climbs out of the folder, a name with a slash, and a
  // delete without /f.
  const std::vector<std::vector<std::string>> rows = {
      {},
      {"query", kKey},
      {"add", kKey, "/ve", "/t", "REG_SZ", "/d", "relative.json", "/f"},
      {"add", "HKCU\\Software\\Other\\com.quorvane.host", "/ve", "/t", "REG_SZ", "/d", "/m.json", "/f"},
      {"add", "HKCU\\Software\\Google\\Chrome\\NativeMessagingHosts\\..", "/ve", "/t", "REG_SZ", "/d",
       "/m.json", "/f"},
      {"add", "HKCU\\Software\\Google\\Chrome\\NativeMessagingHosts\\a/b", "/ve", "/t", "REG_SZ", "/d",
       "/m.json", "/f"},
      {"delete", kKey},
  };
  for (const auto& arguments : rows) {
    EXPECT_EQ(tool->run(arguments), 1) << ::testing::PrintToString(arguments);
  }
  EXPECT_FALSE(fs::exists(home.home() / ".config"));
}

TEST_F(BrowserRegistryTest, NoRoamingFolderFails) {
  testing::EnvScope no_home("HOME", nullptr);
  EXPECT_EQ(add("/m.json"), 1);
  EXPECT_EQ(remove(), 1);
}

// The whole registration on this machine: the browsers' host files lead to the manifest, and
// the removal takes both away.
TEST_F(BrowserRegistryTest, RegisterAndUnregisterThroughTheSystemLayer) {
  ASSERT_EQ(register_host(), (std::expected<void, std::string>{}));
  auto manifest = manifest_path();
  ASSERT_TRUE(manifest);
  std::ifstream in(*manifest);
  const std::string text{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  for (const auto& link : links()) {
    std::ifstream through_link(link);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(through_link), std::istreambuf_iterator<char>()),
              text);
  }
  ASSERT_EQ(unregister_host(), (std::expected<void, std::string>{}));
  EXPECT_FALSE(fs::exists(*manifest));
  for (const auto& link : links()) EXPECT_FALSE(fs::exists(fs::symlink_status(link))) << link;
}

}  // namespace
}  // namespace quorvane
