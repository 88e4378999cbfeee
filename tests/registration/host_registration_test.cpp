/*
 * Exercises registration of the native-messaging host with a fake registry tool that records each
 * command line, so the manifest file, the tool's arguments and the outcome can all be checked
 * without touching the system. Together the tests fix the order register_host keeps: it resolves
 * the executable path, makes the manifest folder, checks the path and the identity list, writes
 * the manifest, and only then runs the tool. unregister_host reads the manifest back and acts only
 * when its path member matches the executable. The last two tests check that a replaced manifest
 * is never written through a link and never seen half-written.
 */
#include "registration/host_registration.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "support/temp_dir.h"

namespace quorvane {
namespace {

namespace fs = std::filesystem;
using ::testing::ElementsAre;
using ::testing::IsEmpty;

// 32 lower-case letters. The refused rows below show that one letter more or fewer, a capital or a
// 'q' each make an identity invalid.
constexpr std::string_view kId = "pmobnlaehkfcigdjpmobnlaehkfcigdj";
constexpr std::string_view kOtherId = "abcdefghijklmnopabcdefghijklmnop";
constexpr std::string_view kKey = "HKCU\\Software\\Google\\Chrome\\NativeMessagingHosts\\com.quorvane.host";

// Records every run and answers with a chosen exit code, or a start failure.
class FakeRegistryTool final : public platform::RegistryTool {
 public:
  // Records the call before answering, so a call that fails is still counted. calls is mutable
  // because run is const.
  std::expected<int, int> run(const std::vector<std::string>& arguments) const override {
    calls.push_back(arguments);
    return answer;
  }
  // A value is the exit code the tool ended with. An error is the error number of a failed start,
  // such as ENOENT below.
  std::expected<int, int> answer = 0;
  mutable std::vector<std::vector<std::string>> calls;
};

std::string read_text(const fs::path& path) {
  // A missing file reads as an empty string, which matches no expected text.
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void write_text(const fs::path& path, std::string_view text) {
  fs::create_directories(path.parent_path());
  std::ofstream(path, std::ios::binary) << text;
}

class HostRegistrationTest : public ::testing::Test {
 protected:
  RegistrationPlatform platform(std::string_view ids = kId) {
    // The lambda reads executable when it is called, so assigning executable between calls changes
    // the path the next registration writes.
    return {[this]() -> std::expected<fs::path, std::string> { return executable; }, kKey, tool, ids};
  }
  fs::path manifest() const { return home.home() / ".local/share/Quorvane/com.quorvane.host.json"; }

  testing::TempHome home;
  FakeRegistryTool tool;
  fs::path executable = "/opt/Quorvane/quorvane";
};

TEST_F(HostRegistrationTest, ManifestPathIsInTheLocalFolderNotTheDataFolder) {
  auto path = manifest_path();
  ASSERT_TRUE(path) << path.error();
  EXPECT_EQ(*path, manifest());
}

// The path holds a backslash and two quotes, and each is written with a backslash before it in the
// manifest. Origins keep the list's order rather than being sorted: the second row puts the other
// identity first, and it stays first.
TEST(HostManifestText, KeysInByteOrderTwoSpaceIndentNoFinalLineFeed) {
  struct Row {
    const char* description;
    std::vector<std::string> ids;
    std::string expected;
  };
  const std::vector<Row> rows = {
      {"one identity",
       {std::string(kId)},
       "{\n"
       "  \"allowed_origins\": [\n"
       "    \"chrome-extension://pmobnlaehkfcigdjpmobnlaehkfcigdj/\"\n"
       "  ],\n"
       "  \"description\": \"Quorvane local print helper\",\n"
       "  \"name\": \"com.quorvane.host\",\n"
       "  \"path\": \"/opt/Quorvane \\\\ \\\"q\\\"/quorvane\",\n"
       "  \"type\": \"stdio\"\n"
       "}"},
      {"two identities in list order",
       {std::string(kOtherId), std::string(kId)},
       "{\n"
       "  \"allowed_origins\": [\n"
       "    \"chrome-extension://abcdefghijklmnopabcdefghijklmnop/\",\n"
       "    \"chrome-extension://pmobnlaehkfcigdjpmobnlaehkfcigdj/\"\n"
       "  ],\n"
       "  \"description\": \"Quorvane local print helper\",\n"
       "  \"name\": \"com.quorvane.host\",\n"
       "  \"path\": \"/opt/Quorvane \\\\ \\\"q\\\"/quorvane\",\n"
       "  \"type\": \"stdio\"\n"
       "}"},
  };
  for (const auto& row : rows) {
    EXPECT_EQ(host_manifest_text("/opt/Quorvane \\ \"q\"/quorvane", extension_origins(row.ids)),
              row.expected)
        << row.description;
  }
}

// The build's list holds exactly one identity, and its origin is that identity in the extension
// scheme with a closing slash.
TEST(ExtensionIds, TheBuildsListIsTheOneIdentity) {
  auto ids = allowed_extension_ids();
  ASSERT_TRUE(ids) << ids.error();
  EXPECT_THAT(*ids, ElementsAre(std::string(kId)));
  EXPECT_THAT(extension_origins(*ids),
              ElementsAre("chrome-extension://pmobnlaehkfcigdjpmobnlaehkfcigdj/"));
}

TEST_F(HostRegistrationTest, RegisterWritesTheManifestAndAddsTheRegistryValue) {
  ASSERT_EQ(register_host(platform()), (std::expected<void, std::string>{}));
  EXPECT_EQ(read_text(manifest()),
            host_manifest_text(executable.string(), extension_origins({std::string(kId)})));
  ASSERT_EQ(tool.calls.size(), 1U);
  // The tool gets exactly one add call: /t REG_SZ gives the value's type and /d carries the
  // manifest path.
  EXPECT_THAT(tool.calls[0], ElementsAre("add", std::string(kKey), "/ve", "/t", "REG_SZ", "/d",
                                         manifest().string(), "/f"));

  // Moving the program and registering again re-points the registration.
  executable = "/srv/other/quorvane";
  // This content is longer than the new manifest, so a write that left the old tail behind would
  // not match the expected text.
  write_text(manifest(), "stale content that is longer than the new manifest ........................"
                         "...........................................................................");
  ASSERT_EQ(register_host(platform()), (std::expected<void, std::string>{}));
  EXPECT_EQ(read_text(manifest()),
            host_manifest_text("/srv/other/quorvane", extension_origins({std::string(kId)})));
  // Registering again runs add again rather than skipping a key that is already there.
  EXPECT_EQ(tool.calls.size(), 2U);
}

TEST_F(HostRegistrationTest, RefusedIdentityListsWriteNoManifest) {
  const std::string id(kId);
  struct Row {
    const char* description;
    std::string list;
  };
  // Identities are separated by commas with nothing else between them. Each row breaks this in one
  // way, and an empty list is refused as well.
  const std::vector<Row> rows = {
      {"trailing comma", id + ","},
      {"space after the comma", id + ", " + std::string(kOtherId)},
      {"empty list", ""},
      {"contains q", "qmobnlaehkfcigdjpmobnlaehkfcigdj"},
      {"upper case", "Pmobnlaehkfcigdjpmobnlaehkfcigdj"},
      {"31 letters", id.substr(1)},
      {"33 letters", id + "a"},
  };
  for (const auto& row : rows) {
    EXPECT_EQ(parse_extension_ids(row.list),
              std::unexpected(std::string("Invalid extension identity in this build")))
        << row.description;
    // register_host fails with the parser's own message, so the list is checked before any
    // manifest is written.
    EXPECT_EQ(register_host(platform(row.list)),
              std::unexpected(std::string("Invalid extension identity in this build")))
        << row.description;
    EXPECT_FALSE(fs::exists(manifest())) << row.description;
  }
  EXPECT_THAT(tool.calls, IsEmpty());
  // The folder was made before the identities were checked, and stays.
  EXPECT_TRUE(fs::is_directory(manifest().parent_path()));
}

TEST_F(HostRegistrationTest, RegistryToolFailureKeepsTheNewManifest) {
  // Any exit code other than 0 gives a fixed message, and the manifest written before the tool ran
  // stays.
  tool.answer = 1;
  EXPECT_EQ(register_host(platform()),
            std::unexpected(std::string("Unable to register the print helper with Chrome")));
  EXPECT_TRUE(fs::exists(manifest()));

  // A start failure gives the system's text for the error number, with the number in brackets.
  // This is the same text spawn_error_text returns.
  tool.answer = std::unexpected(ENOENT);
  EXPECT_EQ(register_host(platform()),
            std::unexpected(std::string("No such file or directory (os error 2)")));
  EXPECT_EQ(spawn_error_text(ENOENT), "No such file or directory (os error 2)");
  EXPECT_TRUE(fs::exists(manifest()));
}

TEST_F(HostRegistrationTest, ExecutablePathMustBeAbsoluteAndUtf8) {
  struct Row {
    const char* description;
    fs::path path;
    std::string message;
  };
  // The second row's 0xff byte cannot appear in UTF-8. Both rows fail after the folder is made but
  // before the manifest is written.
  const std::vector<Row> rows = {
      {"relative", "bin/quorvane", "Print helper path must be absolute"},
      {"not UTF-8", "/opt/\xff/quorvane", "path contains invalid UTF-8 characters"},
  };
  for (const auto& row : rows) {
    executable = row.path;
    EXPECT_EQ(register_host(platform()), std::unexpected(row.message)) << row.description;
    EXPECT_FALSE(fs::exists(manifest())) << row.description;
    EXPECT_TRUE(fs::is_directory(manifest().parent_path())) << row.description;
  }
  EXPECT_THAT(tool.calls, IsEmpty());
}

TEST_F(HostRegistrationTest, ExecutablePathFailureIsPassedOn) {
  // The callback's error comes back unchanged and no folder is made, so the executable is resolved
  // before anything is written.
  RegistrationPlatform broken{
      [] { return std::expected<fs::path, std::string>(std::unexpected("Permission denied (os error 13)")); },
      kKey, tool, kId};
  EXPECT_EQ(register_host(broken), std::unexpected(std::string("Permission denied (os error 13)")));
  EXPECT_FALSE(fs::exists(manifest().parent_path()));
}

TEST_F(HostRegistrationTest, ManifestFolderThatCannotBeMadeGivesTheSystemText) {
  // A regular file where the folder belongs makes folder creation fail. The error then carries the
  // system text and the error number.
  write_text(home.home() / ".local/share/Quorvane", "a file where the folder belongs");
  auto outcome = register_host(platform());
  ASSERT_FALSE(outcome);
  EXPECT_THAT(outcome.error(), ::testing::MatchesRegex(".* \\(os error [0-9]+\\)"));
  EXPECT_THAT(tool.calls, IsEmpty());
}

TEST(HostRegistrationWithoutHome, BothOperationsNeedTheLocalFolder) {
  // With both HOME and XDG_DATA_HOME unset there is no folder for the manifest, and none of the
  // three calls reaches the tool.
  testing::EnvScope home("HOME", nullptr);
  testing::EnvScope data("XDG_DATA_HOME", nullptr);
  FakeRegistryTool tool;
  RegistrationPlatform platform{[] { return std::expected<fs::path, std::string>("/opt/q"); }, kKey, tool, kId};
  EXPECT_EQ(manifest_path(), std::unexpected(std::string("Local app data unavailable")));
  EXPECT_EQ(register_host(platform), std::unexpected(std::string("Local app data unavailable")));
  EXPECT_EQ(unregister_host(platform), std::unexpected(std::string("Local app data unavailable")));
  EXPECT_THAT(tool.calls, IsEmpty());
}

TEST_F(HostRegistrationTest, UnregisterWithoutManifestDoesNothing) {
  // With no manifest there is nothing of this program to remove, and unregistering still succeeds
  // without running delete.
  EXPECT_EQ(unregister_host(platform()), (std::expected<void, std::string>{}));
  EXPECT_THAT(tool.calls, IsEmpty());
}

TEST_F(HostRegistrationTest, UnregisterLeavesForeignManifestsAlone) {
  struct Row {
    const char* description;
    std::string content;
  };
  // Unregistering acts only when the manifest is an object whose path member is a string equal
  // byte for byte to the executable path, in valid UTF-8. In every row here it succeeds without
  // touching the file or the key.
  const std::vector<Row> rows = {
      {"another executable", R"({"path": "/opt/Other/quorvane"})"},
      {"other letter case", R"({"path": "/opt/quorvane/quorvane"})"},
      {"trailing slash", R"({"path": "/opt/Quorvane/quorvane/"})"},
      {"no path member", R"({"name": "com.quorvane.host"})"},
      {"path is not a text", R"({"path": ["/opt/Quorvane/quorvane"]})"},
      {"not an object", R"(["/opt/Quorvane/quorvane"])"},
      {"not UTF-8", "{\"path\": \"/opt/Quorvane/quorvane\xff\"}"},
  };
  for (const auto& row : rows) {
    write_text(manifest(), row.content);
    EXPECT_EQ(unregister_host(platform()), (std::expected<void, std::string>{})) << row.description;
    EXPECT_EQ(read_text(manifest()), row.content) << row.description;
  }
  EXPECT_THAT(tool.calls, IsEmpty());
}

TEST_F(HostRegistrationTest, UnregisterOfBrokenManifestFailsWithTheReadersText) {
  struct Row {
    std::string content;
    std::string message;
  };
  const std::vector<Row> rows = {
      {"{\n  \"path\": ", "EOF while parsing a value at line 2 column 10"},
      {"not json", "expected ident at line 1 column 2"},
      {"{} {}", "trailing characters at line 1 column 4"},
  };
  for (const auto& row : rows) {
    write_text(manifest(), row.content);
    EXPECT_EQ(unregister_host(platform()), std::unexpected(row.message)) << row.content;
    EXPECT_TRUE(fs::exists(manifest()));
  }
  EXPECT_THAT(tool.calls, IsEmpty());
}

TEST_F(HostRegistrationTest, UnregisterRemovesAMatchingManifestEvenWhenTheDeleteFails) {
  // Whatever delete returns (exit 0, exit 1 or a failed start), the manifest whose path matches is
  // removed and unregistering succeeds.
  for (std::expected<int, int> answer : {std::expected<int, int>(0), std::expected<int, int>(1),
                                         std::expected<int, int>(std::unexpected(ENOENT))}) {
    // Each round first registers with a tool that succeeds. It then sets the answer under test and
    // clears the record, so only the delete is counted.
    tool.answer = 0;
    ASSERT_EQ(register_host(platform()), (std::expected<void, std::string>{}));
    tool.answer = answer;
    tool.calls.clear();
    EXPECT_EQ(unregister_host(platform()), (std::expected<void, std::string>{}));
    EXPECT_FALSE(fs::exists(manifest()));
    ASSERT_EQ(tool.calls.size(), 1U);
    EXPECT_THAT(tool.calls[0], ElementsAre("delete", std::string(kKey), "/f"));
  }
  // Only the file is removed; the folder made by registering stays.
  EXPECT_TRUE(fs::is_directory(manifest().parent_path()));
}

// The manifest is written beside its name and renamed into place: a link planted at its name is
// replaced, and whatever it pointed to stays as it was, even when root registers with someone
// else's HOME.
TEST_F(HostRegistrationTest, APlantedLinkAtTheManifestIsReplacedNotWrittenThrough) {
  const fs::path target = home.home() / "root-only-file";
  write_text(target, "precious");
  fs::permissions(target, fs::perms::owner_read | fs::perms::owner_write);
  fs::create_directories(manifest().parent_path());
  fs::create_symlink(target, manifest());

  ASSERT_EQ(register_host(platform()), (std::expected<void, std::string>{}));
  EXPECT_EQ(read_text(target), "precious");
  // The target keeps its mode as well as its content, so nothing was applied through the link.
  EXPECT_EQ(fs::status(target).permissions(), fs::perms::owner_read | fs::perms::owner_write);
  EXPECT_FALSE(fs::is_symlink(manifest()));
  EXPECT_EQ(read_text(manifest()),
            host_manifest_text(executable.string(), {"chrome-extension://" + std::string(kId) + "/"}));
  // The browser reads it; its folder is the user's alone.
  EXPECT_EQ(fs::status(manifest()).permissions(),
            fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read |
                fs::perms::others_read);
  EXPECT_EQ(fs::status(manifest().parent_path()).permissions(), fs::perms::owner_all);
}

// A browser that starts the host while the desktop refreshes the registration reads the old
// manifest or the new one, never a part of either.
TEST_F(HostRegistrationTest, AReaderNeverFindsAPartOfTheManifest) {
  const std::vector<std::string> origins = {"chrome-extension://" + std::string(kId) + "/"};
  // A path of over 5000 bytes makes the second manifest far longer than the first, widening the
  // window in which an in-place write could be read half done.
  const fs::path paths[] = {"/opt/Quorvane/quorvane", "/opt/" + std::string(5000, 'q') + "/quorvane"};
  const std::string texts[] = {host_manifest_text(paths[0].string(), origins),
                               host_manifest_text(paths[1].string(), origins)};
  // Registering once before the reader starts means the file exists from the reader's first read.
  ASSERT_EQ(register_host(platform()), (std::expected<void, std::string>{}));

  std::atomic<bool> done{false};
  std::atomic<int> reads{0};
  std::string torn;
  std::thread browser([&] {
    // Keeps reading until the writer is done, and reads at least once even if the writer finishes
    // first.
    while (!done.load() || reads.load() == 0) {
      const std::string text = read_text(manifest());
      reads.fetch_add(1);
      // An empty read, from a moment when no file stands at the name, also counts as torn.
      if (text != texts[0] && text != texts[1]) {
        torn = text;
        return;
      }
    }
  });
  // Up to 300 rounds alternate the two paths, stopping as soon as a torn read is seen.
  for (int round = 0; round < 300 && torn.empty(); ++round) {
    executable = paths[round % 2];
    ASSERT_EQ(register_host(platform()), (std::expected<void, std::string>{}));
  }
  done = true;
  browser.join();
  EXPECT_EQ(torn.size(), 0u) << "a read of " << torn.size() << " bytes";
  EXPECT_EQ(std::distance(fs::directory_iterator(manifest().parent_path()), fs::directory_iterator()),
            1)
      << "a temporary file was left beside the manifest";
}

}  // namespace
}  // namespace quorvane
