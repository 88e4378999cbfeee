/*
 * Windows versions of the file writing, reading, removal and folder creation calls.
 * write_whole_file writes a randomly named file beside the target and flushes it to disk. It then
 * moves that file over the target, so the target is replaced only once the whole new content is
 * written. create_new_file uses the same writer without the flush and fails if the path exists.
 * Failures come back as text from the OS error helpers.
 */
#include "base/file_io.h"

#include <windows.h>

#include <array>

#include "base/os_error.h"
#include "base/random_bytes.h"
#include "base/windows/unique_handle.h"

namespace quorvane {

namespace {

// Creates `path`, which must not exist yet, and writes `bytes`; with `durable`, on the disk
// before it returns. Removes the file again on any failure after creating it.
std::expected<void, std::string> write_new_file(const std::filesystem::path& path,
                                                std::string_view bytes, bool durable) {
  // CREATE_NEW fails when the path already exists, and share mode 0 keeps others from opening the
  // file while it is written.
  UniqueHandle file(::CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                                  FILE_ATTRIBUTE_NORMAL, nullptr));
  if (!file.valid()) return std::unexpected(last_os_error_text());
  DWORD error = ERROR_SUCCESS;
  while (error == ERROR_SUCCESS && !bytes.empty()) {
    // WriteFile takes a DWORD count, so large inputs go in pieces of at most 1 GiB (1U << 30).
    const DWORD piece = bytes.size() > 1U << 30 ? 1U << 30 : static_cast<DWORD>(bytes.size());
    DWORD written = 0;
    if (!::WriteFile(file.get(), bytes.data(), piece, &written, nullptr)) {
      error = ::GetLastError();
    } else if (written == 0) {
      // A successful call that writes nothing would loop forever, so it counts as a failure.
      error = ERROR_WRITE_FAULT;
    }
    // Drops only what was written, so after a partial write the next pass sends the rest.
    bytes.remove_prefix(written);
  }
  if (error == ERROR_SUCCESS && durable && !::FlushFileBuffers(file.get())) error = ::GetLastError();
  // Closed explicitly after release(), so a failing close is reported instead of being lost in the
  // destructor.
  if (error == ERROR_SUCCESS && !::CloseHandle(file.release())) error = ::GetLastError();
  if (error != ERROR_SUCCESS) {
    // Closes the handle first, since the file was opened without delete sharing.
    file.reset();
    (void)::DeleteFileW(path.c_str());
    return std::unexpected(os_error_text(static_cast<int>(error)));
  }
  return {};
}

// A name beside `path` that no one can guess: ".<name>.<16 hex digits>".
std::filesystem::path temporary_beside(const std::filesystem::path& path) {
  std::array<std::uint8_t, 8> random{};
  fill_random_bytes(random);
  static constexpr wchar_t kHex[] = L"0123456789abcdef";
  // A leading dot, the target's name, a dot, then 8 random bytes as 16 hex digits, for example
  // .report.txt.0a1b2c3d4e5f6071.
  std::wstring name = L"." + path.filename().wstring() + L".";
  for (std::uint8_t byte : random) {
    name += kHex[byte >> 4];
    name += kHex[byte & 0xF];
  }
  return path.parent_path() / name;
}

}  // namespace

std::expected<void, std::string> write_whole_file(const std::filesystem::path& path,
                                                  std::string_view bytes, FileReaders) {
  const std::filesystem::path temporary = temporary_beside(path);
  if (auto written = write_new_file(temporary, bytes, true); !written) return written;
  // MOVEFILE_REPLACE_EXISTING lets the move overwrite an existing target; on failure the temporary
  // is deleted so no stray copy stays behind.
  if (!::MoveFileExW(temporary.c_str(), path.c_str(), MOVEFILE_REPLACE_EXISTING)) {
    const DWORD error = ::GetLastError();
    (void)::DeleteFileW(temporary.c_str());
    return std::unexpected(os_error_text(static_cast<int>(error)));
  }
  return {};
}

std::expected<void, std::string> create_new_file(const std::filesystem::path& path,
                                                 std::string_view bytes) {
  return write_new_file(path, bytes, false);
}

// A file keeps the permissions it inherits from its folder: the user's profile keeps others out.
std::expected<void, std::string> make_file_private(const std::filesystem::path&) { return {}; }

std::expected<void, std::string> remove_file(const std::filesystem::path& path) {
  if (!::DeleteFileW(path.c_str())) return std::unexpected(last_os_error_text());
  return {};
}

namespace {

// Creates path and any missing parents, the topmost first. An existing folder counts as success,
// and an existing file fails with ERROR_ALREADY_EXISTS.
std::expected<void, std::string> create_folders(const std::filesystem::path& path) {
  const DWORD attributes = ::GetFileAttributesW(path.c_str());
  if (attributes != INVALID_FILE_ATTRIBUTES) {
    if ((attributes & FILE_ATTRIBUTE_DIRECTORY) != 0) return {};
    return std::unexpected(os_error_text(ERROR_ALREADY_EXISTS));
  }
  const std::filesystem::path parent = path.parent_path();
  // Recursion stops at the top: at an empty parent, or one equal to the path or with the same
  // relative part, as at a root.
  if (!parent.empty() && parent != path && parent.relative_path() != path.relative_path()) {
    if (auto made = create_folders(parent); !made) return made;
  }
  // ERROR_ALREADY_EXISTS is ignored so that a folder created by someone else between the check and
  // this call still counts as success.
  if (!::CreateDirectoryW(path.c_str(), nullptr) && ::GetLastError() != ERROR_ALREADY_EXISTS) {
    return std::unexpected(last_os_error_text());
  }
  return {};
}

}  // namespace

std::expected<void, std::string> create_private_folders(const std::filesystem::path& path,
                                                        std::size_t) {
  return create_folders(path);
}

std::expected<std::vector<std::uint8_t>, std::string> read_whole_file(
    const std::filesystem::path& path) {
  // Shares read and write access, so a file that another process holds open for writing can still
  // be read.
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
    // A successful read of zero bytes marks the end of the file; content is gathered chunk by
    // chunk because no size is asked for up front.
    if (got == 0) break;
    bytes.insert(bytes.end(), chunk, chunk + got);
  }
  return bytes;
}

}  // namespace quorvane
