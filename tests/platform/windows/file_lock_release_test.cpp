#include <windows.h>

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <optional>
#include <vector>

#include "base/windows/unique_handle.h"
#include "platform/file_lock.h"
#include "support/temp_dir.h"

namespace quorvane::platform {
namespace {

HANDLE open_shared(const std::filesystem::path& path, DWORD access) {
  return ::CreateFileW(path.c_str(), access, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                       nullptr, OPEN_EXISTING, 0, nullptr);
}

std::optional<BY_HANDLE_FILE_INFORMATION> identity(HANDLE handle) {
  BY_HANDLE_FILE_INFORMATION info{};
  if (!::GetFileInformationByHandle(handle, &info)) return std::nullopt;
  return info;
}

bool same_file(const BY_HANDLE_FILE_INFORMATION& a, const BY_HANDLE_FILE_INFORMATION& b) {
  return a.dwVolumeSerialNumber == b.dwVolumeSerialNumber && a.nFileIndexHigh == b.nFileIndexHigh &&
         a.nFileIndexLow == b.nFileIndexLow;
}

// The handles of this process that are open on the file at `path`, found as a tool that lists a
// process's handles finds them: by trying every handle value.
std::vector<HANDLE> handles_on(const std::filesystem::path& path) {
  const UniqueHandle reference(open_shared(path, FILE_READ_ATTRIBUTES));
  const auto wanted = identity(reference.get());
  std::vector<HANDLE> found;
  if (!wanted) return found;
  for (std::uintptr_t value = 4; value < 0x4000; value += 4) {
    const auto handle = reinterpret_cast<HANDLE>(value);
    if (handle == reference.get() || ::GetFileType(handle) != FILE_TYPE_DISK) continue;
    const auto info = identity(handle);
    if (info && same_file(*info, *wanted)) found.push_back(handle);
  }
  return found;
}

// Whether a lock of our own on the file is granted at once.
bool lockable_now(const std::filesystem::path& path) {
  const UniqueHandle file(open_shared(path, GENERIC_READ | GENERIC_WRITE));
  OVERLAPPED range{};
  if (!::LockFileEx(file.get(), LOCKFILE_EXCLUSIVE_LOCK | LOCKFILE_FAIL_IMMEDIATELY, 0, 0xFFFFFFFF,
                    0xFFFFFFFF, &range)) {
    return false;
  }
  range = {};
  ::UnlockFileEx(file.get(), 0, 0xFFFFFFFF, 0xFFFFFFFF, &range);
  return true;
}

// Another handle on the lock's own open file (a duplicate, or one a child inherited) keeps the
// file open after the guard's handle is closed; the lock must be free all the same.
TEST(FileLockRelease, TheLockIsFreeWhenTheGuardGoesWhileItsFileStaysOpen) {
  enum class End { Destroyed, AssignedOver };
  struct Row {
    const char* description;
    End end;
  };
  const Row rows[] = {
      {"the guard is destroyed", End::Destroyed},
      {"another lock is assigned to the guard", End::AssignedOver},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.description);
    testing::TempDir dir;
    const auto path = dir.path() / "operations.lock";
    std::optional<FileLock> guard;
    {
      auto acquired = FileLock::acquire(path);
      ASSERT_TRUE(acquired.has_value()) << acquired.error();
      guard.emplace(std::move(*acquired));
    }
    const std::vector<HANDLE> held = handles_on(path);
    ASSERT_EQ(held.size(), 1U) << "the guard's own handle on the file";
    HANDLE duplicate = nullptr;
    ASSERT_TRUE(::DuplicateHandle(::GetCurrentProcess(), held.front(), ::GetCurrentProcess(), &duplicate,
                                  0, FALSE, DUPLICATE_SAME_ACCESS));
    const UniqueHandle kept_open(duplicate);
    ASSERT_FALSE(lockable_now(path)) << "the lock is not held";

    if (row.end == End::Destroyed) {
      guard.reset();
    } else {
      auto other = FileLock::acquire(dir.path() / "other.lock");
      ASSERT_TRUE(other.has_value()) << other.error();
      *guard = std::move(*other);
      EXPECT_FALSE(lockable_now(dir.path() / "other.lock")) << "the assigned lock went with the old one";
    }
    EXPECT_TRUE(lockable_now(path)) << "the lock outlived its guard";
  }
}

}  // namespace
}  // namespace quorvane::platform
