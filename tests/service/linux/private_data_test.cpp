#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cerrno>
#include <filesystem>
#include <fstream>
#include <string>

#include "base/os_error.h"
#include "label/render_label.h"
#include "service/request_dispatch.h"
#include "store/settings_store.h"
#include "store/store.h"
#include "support/ordinary_user.h"
#include "support/temp_dir.h"

// The seller's data on a computer that another user shares: the seller is an ordinary user, the
// other one another, and root only sets the scene.
namespace quorvane {
namespace {

namespace fs = std::filesystem;

// "path mode" for each path, one a line; "path missing" when there is nothing.
std::string modes(const std::vector<fs::path>& paths) {
  std::string text;
  for (const fs::path& path : paths) {
    struct stat status {};
    if (::lstat(path.c_str(), &status) != 0) {
      text += path.filename().string() + " missing\n";
      continue;
    }
    char octal[8];
    std::snprintf(octal, sizeof octal, "%04o", status.st_mode & 07777);
    text += path.filename().string() + " " + octal + "\n";
  }
  return text;
}

class PrivateData : public ::testing::Test {
 protected:
  void SetUp() override {
    if (const char* refusal = testing::switching_users_refusal()) GTEST_SKIP() << refusal;
    // Everyone may pass through the folders above the seller's own, as through /home.
    fs::permissions(root_.path(), fs::perms::owner_all | fs::perms::group_exec | fs::perms::others_exec);
    fs::create_directory(local_);
    ASSERT_EQ(::chown(local_.c_str(), testing::kSellerUid, testing::kSellerUid), 0);
  }

  fs::path data_dir() const { return local_ / "Quorvane" / "Quorvane" / "data"; }
  StoreLocation location() const { return StoreLocation::under(local_); }

  testing::TempDir root_;
  fs::path local_ = root_.path() / "share";
};

TEST_F(PrivateData, TheSellersFilesAreTheirsWhateverTheUmask) {
  for (mode_t mask : {mode_t{022}, mode_t{0}}) {
    SCOPED_TRACE("umask " + std::to_string(mask));
    fs::remove_all(local_ / "Quorvane");
    const std::string seen = testing::as_user(testing::kSellerUid, [&] {
      ::umask(mask);
      auto store = open_store(location());
      if (!store) return store.error().text();
      AppSettings settings;
      settings.printerName = "Label";
      if (auto stored = store_settings(*store, settings); !stored) return stored.error().text();
      auto lock = acquire_operations_lock(store->data_dir());
      if (!lock) return lock.error();
      auto label = render_label("F24", settings, store->data_dir() / "labels");
      if (!label) return std::string("no label");
      // While the store is open, SQLite's journals are there too.
      const fs::path database = data_dir() / "quorvane.sqlite3";
      return modes({local_ / "Quorvane", local_ / "Quorvane" / "Quorvane", data_dir(), database,
                    fs::path(database.string() + "-wal"), fs::path(database.string() + "-shm"),
                    data_dir() / "operations.lock", data_dir() / "labels", *label});
    });
    const std::string label_name = seen.substr(seen.rfind("label-"), 46);
    EXPECT_EQ(seen, "Quorvane 0700\nQuorvane 0700\ndata 0700\nquorvane.sqlite3 0600\n"
                    "quorvane.sqlite3-wal 0600\nquorvane.sqlite3-shm 0600\noperations.lock 0600\n"
                    "labels 0700\n" + label_name + " 0600\n");
  }
}

TEST_F(PrivateData, WhatAnOlderVersionLeftReadableIsTightenedWhenOpened) {
  // As an older version left them after being killed mid-request: the folders 0755, the files
  // 0644, a journal beside the database.
  const std::string made = testing::as_user(testing::kSellerUid, [&] {
    ::umask(022);
    if (!open_store(location())) return std::string("no store");
    fs::create_directories(data_dir() / "labels");
    for (const auto& folder : {local_ / "Quorvane", local_ / "Quorvane" / "Quorvane", data_dir(),
                               data_dir() / "labels"}) {
      ::chmod(folder.c_str(), 0755);
    }
    for (const char* name : {"quorvane.sqlite3", "quorvane.sqlite3-wal", "quorvane.sqlite3-shm",
                             "quorvane.sqlite3-journal", "operations.lock"}) {
      const fs::path file = data_dir() / name;
      if (!fs::exists(file)) std::ofstream{file};
      ::chmod(file.c_str(), 0644);
    }
    return std::string("made");
  });
  ASSERT_EQ(made, "made");

  const std::string seen = testing::as_user(testing::kSellerUid, [&] {
    auto store = open_store(location());
    if (!store) return store.error().text();
    auto lock = acquire_operations_lock(store->data_dir());
    if (!lock) return lock.error();
    if (!render_label("F24", AppSettings{}, store->data_dir() / "labels")) return std::string("no label");
    return modes({local_ / "Quorvane", local_ / "Quorvane" / "Quorvane", data_dir(),
                  data_dir() / "quorvane.sqlite3", data_dir() / "quorvane.sqlite3-journal",
                  data_dir() / "operations.lock", data_dir() / "labels"});
  });
  EXPECT_EQ(seen, "Quorvane 0700\nQuorvane 0700\ndata 0700\nquorvane.sqlite3 0600\n"
                  "quorvane.sqlite3-journal 0600\noperations.lock 0600\nlabels 0700\n");
}

// The other user can read nothing of the seller's and cannot take the lock that every request
// waits for, so no request of the seller's can be made to wait on them.
TEST_F(PrivateData, AnotherUserCanNeitherReadTheStoreNorTakeTheLock) {
  const std::string stored = testing::as_user(testing::kSellerUid, [&] {
    ::umask(022);
    auto store = open_store(location());
    if (!store) return store.error().text();
    AppSettings settings;
    settings.printerName = "Label";
    if (auto saved = store_settings(*store, settings); !saved) return saved.error().text();
    auto lock = acquire_operations_lock(store->data_dir());
    return lock ? std::string("stored") : lock.error();
  });
  ASSERT_EQ(stored, "stored");

  {
  // A request of the seller's is under way (held here, by root, for the seller).
  auto request_lock = acquire_operations_lock(data_dir());
  ASSERT_TRUE(request_lock) << request_lock.error();
  const std::string tried = testing::as_user(testing::kOtherUid, [&] {
    std::string text;
    for (const fs::path& file : {data_dir() / "quorvane.sqlite3", data_dir() / "operations.lock"}) {
      const int fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC);
      text += file.filename().string() + ": " + (fd >= 0 ? "opened" : os_error_text(errno)) + "\n";
      if (fd >= 0) ::close(fd);
    }
    auto lock = acquire_operations_lock(data_dir());
    text += "lock: " + (lock ? std::string("held") : lock.error()) + "\n";
    auto store = open_store(location());
    text += "store: " + (store ? std::string("opened") : store.error().text()) + "\n";
    return text;
  });
  const std::string denied = os_error_text(EACCES);
  EXPECT_EQ(tried, "quorvane.sqlite3: " + denied + "\noperations.lock: " + denied +
                       "\nlock: " + denied + "\nstore: file system error: " + denied + "\n");
  }

  // The seller's next request goes ahead at once.
  const std::string next = testing::as_user(testing::kSellerUid, [&] {
    auto store = open_store(location());
    if (!store) return store.error().text();
    auto lock = acquire_operations_lock(store->data_dir());
    if (!lock) return lock.error();
    auto settings = load_settings(*store);
    return settings ? settings->printerName.value_or("none") : settings.error().text();
  });
  EXPECT_EQ(next, "Label");
}

}  // namespace
}  // namespace quorvane
