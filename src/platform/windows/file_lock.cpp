#include "platform/file_lock.h"

#include <windows.h>

#include <utility>

#include "base/os_error.h"
#include "base/windows/unique_handle.h"

namespace quorvane::platform {
namespace {

constexpr std::intptr_t kNoFile = -1;

// The lock is given back before the handle goes. A lock left to the close is released only when
// the last handle to the open file is gone, and then after a delay of the system's choosing,
// while the next request waits for it.
void release(std::intptr_t file) {
  if (file == kNoFile) return;
  const auto handle = reinterpret_cast<HANDLE>(file);
  OVERLAPPED range{};
  (void)::UnlockFileEx(handle, 0, 0xFFFFFFFF, 0xFFFFFFFF, &range);
  ::CloseHandle(handle);
}

}  // namespace

FileLock::FileLock(FileLock&& other) noexcept : fd_(std::exchange(other.fd_, kNoFile)) {}

FileLock& FileLock::operator=(FileLock&& other) noexcept {
  if (this != &other) {
    release(fd_);
    fd_ = std::exchange(other.fd_, kNoFile);
  }
  return *this;
}

FileLock::~FileLock() { release(fd_); }

std::expected<FileLock, std::string> FileLock::acquire(const std::filesystem::path& path) {
  UniqueHandle file(::CreateFileW(path.c_str(), GENERIC_READ | GENERIC_WRITE,
                                  FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                  OPEN_ALWAYS, 0, nullptr));
  if (!file.valid()) return std::unexpected(last_os_error_text());

  UniqueHandle event(::CreateEventW(nullptr, TRUE, FALSE, nullptr));
  if (!event.valid()) return std::unexpected(last_os_error_text());
  OVERLAPPED overlapped{};
  overlapped.hEvent = event.get();
  if (!::LockFileEx(file.get(), LOCKFILE_EXCLUSIVE_LOCK, 0, 0xFFFFFFFF, 0xFFFFFFFF, &overlapped)) {
    if (::GetLastError() != ERROR_IO_PENDING) return std::unexpected(last_os_error_text());
    DWORD transferred = 0;
    if (!::GetOverlappedResult(file.get(), &overlapped, &transferred, TRUE)) {
      return std::unexpected(last_os_error_text());
    }
  }
  // From here the guard owns the lock: every way it goes unlocks first.
  return FileLock(reinterpret_cast<std::intptr_t>(file.release()));
}

}  // namespace quorvane::platform
