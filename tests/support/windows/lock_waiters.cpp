/*
 * Waits on Windows until another handle holds a whole-file lock on a file, by trying every 2
 * milliseconds to take a lock that does not wait and seeing it refused.
 */
#include "support/lock_waiters.h"

#include <windows.h>

#include <thread>

namespace quorvane::testing {

namespace {

// True when another handle holds the whole-file lock: a lock of our own that does not wait
// is refused.
bool locked_by_someone(const std::filesystem::path& path) {
  // Sharing read, write and delete lets this open succeed beside the holder's handle; a file that
  // cannot be opened counts as not locked.
  HANDLE file = ::CreateFileW(path.c_str(), GENERIC_READ | GENERIC_WRITE,
                              FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return false;
  OVERLAPPED overlapped{};
  // A length of 0xFFFFFFFF in both halves from offset 0 covers the whole file; a lock that is
  // granted is given back at once so the probe leaves nothing held.
  const bool refused = !::LockFileEx(file, LOCKFILE_EXCLUSIVE_LOCK | LOCKFILE_FAIL_IMMEDIATELY, 0, 0xFFFFFFFF,
                                     0xFFFFFFFF, &overlapped);
  if (!refused) ::UnlockFileEx(file, 0, 0xFFFFFFFF, 0xFFFFFFFF, &overlapped);
  ::CloseHandle(file);
  return refused;
}

}  // namespace

bool wait_for_lock_waiters(const std::filesystem::path& path, std::size_t, std::chrono::milliseconds limit) {
  const auto deadline = std::chrono::steady_clock::now() + limit;
  while (!locked_by_someone(path)) {
    // The deadline is checked only after a probe, so a lock already held returns true even with a
    // zero limit.
    if (std::chrono::steady_clock::now() > deadline) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  return true;
}

}  // namespace quorvane::testing
