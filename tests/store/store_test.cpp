/*
 * Tests open_store: where the data folder is found, what the first open creates, that reopening
 * keeps rows, how folder, file and database failures are reported, and how the busy timeout treats
 * a write lock held by another process. TempHome supplies a temporary home whose store location
 * resolves to a data folder, and DatabaseProbe inspects the resulting database file separately.
 * WriteLockHolder forks a child that takes the lock and waits on a pipe, so the test controls when
 * the lock is let go.
 */
#include "store/store.h"

#include <gtest/gtest.h>
#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <fstream>

#include "base/os_error.h"
#include "database_probe.h"
#include "store/settings_store.h"
#include "support/temp_dir.h"

namespace quorvane {
namespace {

using testing::DatabaseProbe;
using testing::EnvScope;
using testing::Row;
using testing::TempDir;
using testing::TempHome;

TEST(OpenStore, FirstOpenCreatesFoldersTablesIndexAndWal) {
  TempHome home;
  // No .local folder exists beforehand, so open_store creates the whole folder path.
  ASSERT_FALSE(std::filesystem::exists(home.home() / ".local"));
  auto store = open_store(home.store_location());
  ASSERT_TRUE(store.has_value()) << store.error().text();
  EXPECT_EQ(store->data_dir(), home.data_dir());
  const auto database = home.data_dir() / "quorvane.sqlite3";
  ASSERT_TRUE(std::filesystem::is_regular_file(database));

  DatabaseProbe probe(database);
  // The journal mode is recorded in the database file, so a separate connection reads wal.
  EXPECT_EQ(probe.scalar("PRAGMA journal_mode"), "wal");
  // Automatic primary-key indexes are filtered out, leaving the declared index and two tables.
  EXPECT_EQ(probe.query("SELECT type, name, tbl_name FROM sqlite_master WHERE name NOT LIKE "
                        "'sqlite_autoindex%' ORDER BY name"),
            (std::vector<Row>{{"index", "idx_print_jobs_updated", "print_jobs"},
                              {"table", "print_jobs", "print_jobs"},
                              {"table", "settings", "settings"}}));
  // name, type, not null, primary key
  EXPECT_EQ(probe.query("SELECT name, type, \"notnull\", pk FROM pragma_table_info('settings')"),
            (std::vector<Row>{{"key", "TEXT", "0", "1"}, {"value", "TEXT", "1", "0"}}));
  // job_id is the primary key and, with error and spool_reference, may be NULL; every other column
  // is NOT NULL.
  EXPECT_EQ(probe.query("SELECT name, type, \"notnull\", pk FROM pragma_table_info('print_jobs')"),
            (std::vector<Row>{{"job_id", "TEXT", "0", "1"},
                              {"source_job_id", "TEXT", "1", "0"},
                              {"code", "TEXT", "1", "0"},
                              {"payload_json", "TEXT", "1", "0"},
                              {"status", "TEXT", "1", "0"},
                              {"created_at", "TEXT", "1", "0"},
                              {"updated_at", "TEXT", "1", "0"},
                              {"error", "TEXT", "0", "0"},
                              {"spool_reference", "TEXT", "0", "0"}}));
  // key = 1 keeps the index's key columns; desc 1 means updated_at is indexed in descending order.
  EXPECT_EQ(probe.query("SELECT name, \"desc\" FROM pragma_index_xinfo('idx_print_jobs_updated') "
                        "WHERE key = 1"),
            (std::vector<Row>{{"updated_at", "1"}}));
}

TEST(OpenStore, ReopeningKeepsEveryRow) {
  TempHome home;
  ASSERT_TRUE(open_store(home.store_location()).has_value());
  {
    DatabaseProbe probe(home.data_dir() / "quorvane.sqlite3");
    probe.execute("INSERT INTO settings VALUES('profile', '{}');"
                  "INSERT INTO print_jobs VALUES('s1:F24','s1:F24','F24','{}','submitted',"
                  "'t1','t2',NULL,'7')");
  }
  // Rows from another connection survive two more opens, so the schema batch leaves existing
  // tables and rows alone.
  auto store = open_store(home.store_location());
  ASSERT_TRUE(store.has_value()) << store.error().text();
  auto again = open_store(home.store_location());
  ASSERT_TRUE(again.has_value()) << again.error().text();
  DatabaseProbe probe(home.data_dir() / "quorvane.sqlite3");
  EXPECT_EQ(probe.query("SELECT * FROM settings"), (std::vector<Row>{{"profile", "{}"}}));
  EXPECT_EQ(probe.query("SELECT * FROM print_jobs"),
            (std::vector<Row>{{"s1:F24", "s1:F24", "F24", "{}", "submitted", "t1", "t2",
                               std::nullopt, "7"}}));
}

TEST(OpenStore, UsesTheLocalFolderFromXdgDataHome) {
  TempHome home;
  TempDir data_home;
  EnvScope variable("XDG_DATA_HOME", data_home.path().c_str());
  auto store = open_store(StoreLocation::from_known_folders());
  ASSERT_TRUE(store.has_value()) << store.error().text();
  // With XDG_DATA_HOME set, the data folder is Quorvane/Quorvane/data below it.
  EXPECT_EQ(store->data_dir(), data_home.path() / "Quorvane" / "Quorvane" / "data");
  EXPECT_TRUE(std::filesystem::exists(store->data_dir() / "quorvane.sqlite3"));
}

TEST(OpenStore, NeedsBothKnownFolders) {
  TempDir data_home;
  // Without HOME and XDG_CONFIG_HOME the location fails even though XDG_DATA_HOME is set, and
  // nothing is created there.
  EnvScope home("HOME", nullptr);
  EnvScope local("XDG_DATA_HOME", data_home.path().c_str());
  EnvScope roaming("XDG_CONFIG_HOME", nullptr);
  auto store = open_store(StoreLocation::from_known_folders());
  ASSERT_FALSE(store.has_value());
  EXPECT_EQ(store.error().kind(), StoreError::Kind::DataDirUnavailable);
  EXPECT_EQ(store.error().text(), "application data directory is unavailable");
  EXPECT_TRUE(std::filesystem::is_empty(data_home.path()));
}

TEST(OpenStore, DataFolderThatIsAFileIsAFileSystemError) {
  TempHome home;
  std::filesystem::create_directories(home.data_dir().parent_path());
  // A file where the data folder belongs gives ENOTDIR's text.
  std::ofstream(home.data_dir()) << "not a folder";
  auto store = open_store(home.store_location());
  ASSERT_FALSE(store.has_value());
  EXPECT_EQ(store.error().kind(), StoreError::Kind::FileSystem);
  EXPECT_EQ(store.error().text(), "file system error: " + os_error_text(ENOTDIR));
}

TEST(OpenStore, ParentThatIsAFileIsAFileSystemError) {
  TempHome home;
  std::filesystem::create_directories(home.home() / ".local" / "share");
  // A file one level above also gives ENOTDIR.
  std::ofstream(home.home() / ".local" / "share" / "Quorvane") << "not a folder";
  auto store = open_store(home.store_location());
  ASSERT_FALSE(store.has_value());
  EXPECT_EQ(store.error().text(), "file system error: " + os_error_text(ENOTDIR));
}

TEST(OpenStore, DatabasePathThatIsAFolderNamesThePath) {
  TempHome home;
  const auto database = home.data_dir() / "quorvane.sqlite3";
  std::filesystem::create_directories(database);
  auto store = open_store(home.store_location());
  ASSERT_FALSE(store.has_value());
  EXPECT_EQ(store.error().kind(), StoreError::Kind::Database);
  EXPECT_EQ(store.error().text(),
            "database error: unable to open database file: " + database.string());
}

TEST(OpenStore, CorruptDatabaseFileFailsTheSchemaBatch) {
  TempHome home;
  std::filesystem::create_directories(home.data_dir());
  // 4096 bytes of 'x' are no SQLite header; by the test's name the failure surfaces when the
  // schema batch runs.
  std::ofstream(home.data_dir() / "quorvane.sqlite3") << std::string(4096, 'x');
  auto store = open_store(home.store_location());
  ASSERT_FALSE(store.has_value());
  EXPECT_EQ(store.error().text(), "database error: file is not a database");
}

// Holds the write lock from another process until told to let go, or for at most hold_ms.
class WriteLockHolder {
 public:
  WriteLockHolder(const std::filesystem::path& database, int hold_ms) {
    // ready carries the child's one-byte answer. Nothing is ever written to release; closing its
    // write end in the destructor ends the child's wait early.
    int ready[2];
    int release[2];
    if (pipe(ready) != 0 || pipe(release) != 0) {
      ADD_FAILURE() << "pipe failed";
      return;
    }
    pid_ = fork();
    if (pid_ == 0) {
      // The child drops the ends it does not use; once the parent also closes release[1], no
      // writer remains and the read end reports end of file.
      close(ready[0]);
      close(release[1]);
      sqlite3* db = nullptr;
      sqlite3_open_v2(database.c_str(), &db, SQLITE_OPEN_READWRITE, nullptr);
      // BEGIN IMMEDIATE takes the write lock at once rather than at the first write.
      const bool locked = sqlite3_exec(db, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr) == SQLITE_OK;
      const char answer = locked ? 'y' : 'n';
      (void)!write(ready[1], &answer, 1);
      pollfd wait_for_release{release[0], POLLIN, 0};
      // poll returns when release closes or hold_ms passes. _exit then ends the child without
      // atexit handlers or static destructors from the test process, and the lock goes with the
      // process.
      poll(&wait_for_release, 1, hold_ms);
      _exit(0);
    }
    close(ready[1]);
    close(release[0]);
    release_ = release[1];
    char answer = 0;
    // Blocks until the child answers, so construction ends only once the lock is held or has
    // failed; a child that dies first gives end of file and false.
    locked_ = read(ready[0], &answer, 1) == 1 && answer == 'y';
    close(ready[0]);
  }
  ~WriteLockHolder() {
    if (release_ >= 0) {
      close(release_);
    }
    // Waiting for the child after closing release means the lock is gone when the destructor
    // returns.
    if (pid_ > 0) {
      waitpid(pid_, nullptr, 0);
    }
  }
  WriteLockHolder(const WriteLockHolder&) = delete;
  WriteLockHolder& operator=(const WriteLockHolder&) = delete;

  bool locked() const { return locked_; }

 private:
  pid_t pid_ = -1;
  int release_ = -1;
  bool locked_ = false;
};

TEST(OpenStore, WriteLockHeldElsewhereBeyondTheBusyTimeoutFails) {
  TempHome home;
  auto store = open_store(home.store_location());
  ASSERT_TRUE(store.has_value()) << store.error().text();
  // Closing release in the destructor ends the child early, so this test does not sit through the
  // full 30 seconds.
  WriteLockHolder holder(home.data_dir() / "quorvane.sqlite3", 30'000);
  ASSERT_TRUE(holder.locked());
  const auto stored = store_settings(*store, AppSettings{});
  ASSERT_FALSE(stored.has_value());
  EXPECT_EQ(stored.error().text(), "database error: database is locked");
}

TEST(OpenStore, WriteLockReleasedWithinTheBusyTimeoutIsWaitedFor) {
  TempHome home;
  auto store = open_store(home.store_location());
  ASSERT_TRUE(store.has_value()) << store.error().text();
  // The child lets go within 1 second, and store_settings waits for the lock rather than failing.
  WriteLockHolder holder(home.data_dir() / "quorvane.sqlite3", 1'000);
  ASSERT_TRUE(holder.locked());
  const auto stored = store_settings(*store, AppSettings{});
  EXPECT_TRUE(stored.has_value()) << stored.error().text();
}

}  // namespace
}  // namespace quorvane
