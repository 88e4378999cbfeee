/*
 * Checks FileLock::acquire. A second acquire of the same path from another thread of this process
 * blocks until the first lock is destroyed. Taking a lock keeps a file's content and creates a
 * missing file empty, and a path in a missing folder returns the system's error text.
 */
#include "platform/file_lock.h"

#include <gtest/gtest.h>

#include <atomic>
#include <fstream>
#include <iterator>
#include <thread>

#include "support/lock_waiters.h"
#include "support/os_failures.h"
#include "support/temp_dir.h"

namespace quorvane::platform {
namespace {

std::string read_file(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

TEST(FileLock, SecondHandleInSameProcessWaitsForTheFirst) {
  testing::TempDir dir;
  const auto path = dir.path() / "operations.lock";
  auto first = FileLock::acquire(path);
  ASSERT_TRUE(first.has_value()) << first.error();

  // first_released is set just before the first lock goes, so a second lock granted any earlier
  // leaves granted_while_first_held true.
  std::atomic<bool> first_released = false;
  std::atomic<bool> second_held = false;
  std::atomic<bool> granted_while_first_held = false;
  std::thread waiter([&] {
    auto second = FileLock::acquire(path);
    ASSERT_TRUE(second.has_value()) << second.error();
    granted_while_first_held = !first_released;
    second_held = true;
  });
  // Waits until one acquire of this path is seen waiting, before the first lock is released.
  const bool waiting = testing::wait_for_lock_waiters(path, 1);
  EXPECT_TRUE(waiting) << "the second handle neither waited nor was granted the lock";
  EXPECT_FALSE(second_held) << "the second lock was granted while the first was held";

  first_released = true;
  { auto released = std::move(*first); }
  waiter.join();
  EXPECT_TRUE(second_held);
  EXPECT_FALSE(granted_while_first_held);
}

TEST(FileLock, ExistingContentIsKeptAndMissingFileIsCreatedEmpty) {
  testing::TempDir dir;
  const auto existing = dir.path() / "with-content.lock";
  std::ofstream(existing, std::ios::binary) << "left by someone";
  {
    auto lock = FileLock::acquire(existing);
    ASSERT_TRUE(lock.has_value()) << lock.error();
  }
  EXPECT_EQ(read_file(existing), "left by someone");

  const auto fresh = dir.path() / "fresh.lock";
  {
    auto lock = FileLock::acquire(fresh);
    ASSERT_TRUE(lock.has_value()) << lock.error();
  }
  EXPECT_TRUE(std::filesystem::exists(fresh));
  EXPECT_EQ(std::filesystem::file_size(fresh), 0U);
}

TEST(FileLock, UnopenableFileGivesTheSystemText) {
  testing::TempDir dir;
  auto lock = FileLock::acquire(dir.path() / "missing-folder" / "operations.lock");
  ASSERT_FALSE(lock.has_value());
  EXPECT_EQ(lock.error(), testing::missing_folder_text());
}

}  // namespace
}  // namespace quorvane::platform
