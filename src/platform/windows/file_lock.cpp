#include "platform/file_lock.h"

#include <windows.h>

#include <utility>

#include "base/os_error.h"
#include "base/windows/unique_handle.h"

namespace quorvane::platform {
namespace {

constexpr std::intptr_t kNoFile = -1;

void close_file(std::intptr_t file) {
  if (file != kNoFile) ::CloseHandle(reinterpret_cast<HANDLE>(file));
}

}  // namespace

FileLock::FileLock(FileLock&& other) noexcept : fd_(std::exchange(other.fd_, kNoFile)) {}

FileLock& FileLock::operator=(FileLock&& other) noexcept {
  if (this != &other) {
    close_file(fd_);
    fd_ = std::exchange(other.fd_, kNoFile);
  }
  return *this;
}

FileLock::~FileLock() { close_file(fd_); }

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
  return FileLock(reinterpret_cast<std::intptr_t>(file.release()));
}

}  // namespace quorvane::platform
