#include "base/file_io.h"

#include <windows.h>

#include "base/os_error.h"
#include "base/windows/unique_handle.h"

namespace quorvane {

std::expected<void, std::string> write_whole_file(const std::filesystem::path& path,
                                                  std::string_view bytes) {
  UniqueHandle file(::CreateFileW(path.c_str(), GENERIC_WRITE, FILE_SHARE_READ, nullptr,
                                  CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr));
  if (!file.valid()) return std::unexpected(last_os_error_text());
  while (!bytes.empty()) {
    const DWORD piece = bytes.size() > 1U << 30 ? 1U << 30 : static_cast<DWORD>(bytes.size());
    DWORD written = 0;
    if (!::WriteFile(file.get(), bytes.data(), piece, &written, nullptr)) {
      return std::unexpected(last_os_error_text());
    }
    if (written == 0) return std::unexpected(os_error_text(ERROR_WRITE_FAULT));
    bytes.remove_prefix(written);
  }
  if (!::CloseHandle(file.release())) return std::unexpected(last_os_error_text());
  return {};
}

std::expected<void, std::string> remove_file(const std::filesystem::path& path) {
  if (!::DeleteFileW(path.c_str())) return std::unexpected(last_os_error_text());
  return {};
}

std::expected<void, std::string> create_folders(const std::filesystem::path& path) {
  const DWORD attributes = ::GetFileAttributesW(path.c_str());
  if (attributes != INVALID_FILE_ATTRIBUTES) {
    if ((attributes & FILE_ATTRIBUTE_DIRECTORY) != 0) return {};
    return std::unexpected(os_error_text(ERROR_ALREADY_EXISTS));
  }
  const std::filesystem::path parent = path.parent_path();
  if (!parent.empty() && parent != path && parent.relative_path() != path.relative_path()) {
    if (auto made = create_folders(parent); !made) return made;
  }
  if (!::CreateDirectoryW(path.c_str(), nullptr) && ::GetLastError() != ERROR_ALREADY_EXISTS) {
    return std::unexpected(last_os_error_text());
  }
  return {};
}

std::expected<std::vector<std::uint8_t>, std::string> read_whole_file(
    const std::filesystem::path& path) {
  UniqueHandle file(::CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                  nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
  if (!file.valid()) return std::unexpected(last_os_error_text());
  std::vector<std::uint8_t> bytes;
  std::uint8_t chunk[65536];
  for (;;) {
    DWORD got = 0;
    if (!::ReadFile(file.get(), chunk, sizeof chunk, &got, nullptr)) {
      return std::unexpected(last_os_error_text());
    }
    if (got == 0) break;
    bytes.insert(bytes.end(), chunk, chunk + got);
  }
  return bytes;
}

}  // namespace quorvane
