#pragma once

#include <cstdint>
#include <expected>
#include <filesystem>
#include <string>

namespace quorvane::platform {

// An exclusive lock over a whole file, held until the object is destroyed. Each lock owns its
// own open file, so two locks on one file exclude each other within one process too.
class FileLock {
 public:
  FileLock(FileLock&& other) noexcept;
  FileLock& operator=(FileLock&& other) noexcept;
  FileLock(const FileLock&) = delete;
  FileLock& operator=(const FileLock&) = delete;
  ~FileLock();

  // Opens the file (created empty when missing, never truncated) and waits, without a time-out,
  // until the lock is granted. Fails with the operating system's error text.
  [[nodiscard]] static std::expected<FileLock, std::string> acquire(const std::filesystem::path& path);

 private:
  // The open file: a descriptor on Linux, a handle on Windows; -1 is none on both.
  explicit FileLock(std::intptr_t file) : fd_(file) {}
  std::intptr_t fd_ = -1;
};

}  // namespace quorvane::platform
