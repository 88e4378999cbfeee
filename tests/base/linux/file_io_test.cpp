#include "base/file_io.h"

#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "base/os_error.h"
#include "support/file_text.h"
#include "support/temp_dir.h"

// The seller's files on a computer that others use too: modes whatever the umask, and no write
// through a link that someone planted at a file's name.
namespace quorvane {
namespace {

namespace fs = std::filesystem;

// "ok", or the failure's text.
std::string outcome(const std::expected<void, std::string>& result) {
  return result ? "ok" : result.error();
}

// The process's umask for the scope.
class UmaskScope {
 public:
  explicit UmaskScope(mode_t mask) : old_(::umask(mask)) {}
  ~UmaskScope() { ::umask(old_); }
  UmaskScope(const UmaskScope&) = delete;
  UmaskScope& operator=(const UmaskScope&) = delete;

 private:
  mode_t old_;
};

// The permission bits of what is at `path`, not following a link there.
mode_t mode_of(const fs::path& path) {
  struct stat status {};
  if (::lstat(path.c_str(), &status) != 0) return 01000000;
  return status.st_mode & 07777;
}

std::vector<std::string> names_in(const fs::path& folder) {
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(folder)) names.push_back(entry.path().filename());
  std::sort(names.begin(), names.end());
  return names;
}

void write_text(const fs::path& path, const std::string& text, mode_t mode) {
  std::ofstream(path, std::ios::binary) << text;
  ::chmod(path.c_str(), mode);
}

TEST(PrivateFiles, ModesDoNotDependOnTheUmask) {
  for (mode_t mask : {mode_t{022}, mode_t{0}, mode_t{077}, mode_t{0277}}) {
    SCOPED_TRACE("umask " + std::to_string(mask));
    testing::TempDir dir;
    const UmaskScope umask(mask);
    const fs::path own = dir.path() / "new" / "parent" / "Org" / "App";
    ASSERT_EQ(outcome(create_private_folders(own, 2)), "ok");
    EXPECT_EQ(mode_of(dir.path() / "new"), 0700u) << "a missing parent";
    EXPECT_EQ(mode_of(dir.path() / "new" / "parent"), 0700u) << "a missing parent";
    EXPECT_EQ(mode_of(own.parent_path()), 0700u);
    EXPECT_EQ(mode_of(own), 0700u);

    ASSERT_TRUE(write_whole_file(own / "private.json", "{}"));
    EXPECT_EQ(mode_of(own / "private.json"), 0600u);
    ASSERT_TRUE(write_whole_file(own / "public.json", "{}", FileReaders::Everyone));
    EXPECT_EQ(mode_of(own / "public.json"), 0644u);
    ASSERT_TRUE(create_new_file(own / "label.png", "png"));
    EXPECT_EQ(mode_of(own / "label.png"), 0600u);
    EXPECT_EQ(testing::read_file_text(own / "label.png"), "png");
  }
}

TEST(PrivateFiles, WhatAnOlderVersionLeftOpenIsTightened) {
  testing::TempDir dir;
  const fs::path shared = dir.path() / "share";
  const fs::path own = shared / "Org" / "App";
  fs::create_directories(own);
  for (const fs::path& folder : {shared, own.parent_path(), own}) ::chmod(folder.c_str(), 0755);
  write_text(own / "old.sqlite3", "data", 0644);

  ASSERT_EQ(outcome(create_private_folders(own, 2)), "ok");
  EXPECT_EQ(mode_of(shared), 0755u) << "a folder that is not the program's own is left alone";
  EXPECT_EQ(mode_of(own.parent_path()), 0700u);
  EXPECT_EQ(mode_of(own), 0700u);

  // What the owner chose for themselves stays: a folder they made read-only is not opened up.
  const fs::path read_only = own / "labels";
  fs::create_directory(read_only);
  ::chmod(read_only.c_str(), 0555);
  ASSERT_EQ(outcome(create_private_folders(read_only, 1)), "ok");
  EXPECT_EQ(mode_of(read_only), 0500u);

  ASSERT_EQ(outcome(make_file_private(own / "old.sqlite3")), "ok");
  EXPECT_EQ(mode_of(own / "old.sqlite3"), 0600u);
  EXPECT_EQ(testing::read_file_text(own / "old.sqlite3"), "data");
  EXPECT_EQ(outcome(make_file_private(own / "missing")), "ok");
  EXPECT_FALSE(fs::exists(own / "missing"));
}

TEST(PrivateFiles, APlantedLinkIsNeverWrittenThrough) {
  testing::TempDir dir;
  const fs::path target = dir.path() / "target";
  write_text(target, "precious", 0644);
  const fs::path folder = dir.path() / "folder";
  fs::create_directory(folder);
  const auto plant = [&](const std::string& name) {
    fs::create_symlink(target, folder / name);
    return folder / name;
  };

  // A whole file replaces the link itself.
  const fs::path manifest = plant("manifest.json");
  ASSERT_TRUE(write_whole_file(manifest, "{\"new\":true}", FileReaders::Everyone));
  EXPECT_FALSE(fs::is_symlink(manifest));
  EXPECT_EQ(testing::read_file_text(manifest), "{\"new\":true}");

  // A new file is not made where a link stands, nor where it points.
  const fs::path label = plant("label.png");
  EXPECT_EQ(outcome(create_new_file(label, "png")), os_error_text(EEXIST));
  fs::create_symlink(dir.path() / "nowhere", folder / "dangling.png");
  EXPECT_EQ(outcome(create_new_file(folder / "dangling.png", "png")), os_error_text(EEXIST));
  EXPECT_FALSE(fs::exists(dir.path() / "nowhere"));

  // Tightening does not reach through a link either.
  const fs::path database = plant("quorvane.sqlite3");
  EXPECT_EQ(outcome(make_file_private(database)), os_error_text(ELOOP));
  const fs::path target_folder = dir.path() / "elsewhere";
  fs::create_directory(target_folder);
  ::chmod(target_folder.c_str(), 0755);
  fs::create_directory_symlink(target_folder, folder / "App");
  // A link is not a folder of the program's.
  EXPECT_EQ(outcome(create_private_folders(folder / "App" / "data", 2)), os_error_text(ENOTDIR));
  EXPECT_FALSE(fs::exists(target_folder / "data"));

  EXPECT_EQ(testing::read_file_text(target), "precious");
  EXPECT_EQ(mode_of(target), 0644u);
  EXPECT_EQ(mode_of(target_folder), 0755u);
}

TEST(PrivateFiles, ALinkAboveTheProgramsFoldersIsFollowed) {
  testing::TempDir dir;
  fs::create_directory(dir.path() / "real-home");
  fs::create_directory_symlink(dir.path() / "real-home", dir.path() / "home");
  ASSERT_EQ(outcome(create_private_folders(dir.path() / "home" / "App", 1)), "ok");
  EXPECT_EQ(mode_of(dir.path() / "real-home" / "App"), 0700u);
}

TEST(PrivateFiles, AFailedReplacementLeavesNoTemporaryFile) {
  testing::TempDir dir;
  // A folder of the file's name cannot be replaced by it.
  fs::create_directories(dir.path() / "diagnostics.json" / "inside");
  EXPECT_EQ(outcome(write_whole_file(dir.path() / "diagnostics.json", "{}")), os_error_text(EISDIR));
  EXPECT_EQ(names_in(dir.path()), std::vector<std::string>{"diagnostics.json"});

  // No folder to write into.
  EXPECT_EQ(outcome(write_whole_file(dir.path() / "missing" / "x.json", "{}")), os_error_text(ENOENT));

  // The old content stays until the new one is whole, then nothing else is left.
  write_text(dir.path() / "settings.txt", "old", 0600);
  ASSERT_TRUE(write_whole_file(dir.path() / "settings.txt", "new"));
  EXPECT_EQ(testing::read_file_text(dir.path() / "settings.txt"), "new");
  EXPECT_EQ(names_in(dir.path()), (std::vector<std::string>{"diagnostics.json", "settings.txt"}));
}

// Whoever opens the file while it is rewritten finds one whole version or the other, never a
// part of one.
TEST(PrivateFiles, AReaderNeverSeesHalfAFile) {
  testing::TempDir dir;
  const fs::path path = dir.path() / "manifest.json";
  const std::string versions[] = {std::string(70000, 'a'), std::string(130000, 'b')};
  ASSERT_TRUE(write_whole_file(path, versions[0], FileReaders::Everyone));

  std::atomic<bool> done{false};
  std::atomic<int> reads{0};
  std::string torn;
  std::thread reader([&] {
    while (!done.load() || reads.load() == 0) {
      const std::string text = testing::read_file_text(path);
      reads.fetch_add(1);
      if (text != versions[0] && text != versions[1]) {
        torn = "a read of " + std::to_string(text.size()) + " bytes";
        return;
      }
    }
  });
  for (int round = 0; round < 400 && torn.empty(); ++round) {
    ASSERT_TRUE(write_whole_file(path, versions[round % 2], FileReaders::Everyone));
  }
  done = true;
  reader.join();
  EXPECT_EQ(torn, "");
  EXPECT_EQ(names_in(dir.path()), std::vector<std::string>{"manifest.json"});
}

}  // namespace
}  // namespace quorvane
