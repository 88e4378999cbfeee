#pragma once

#include <cstddef>
#include <cstdint>
#include <expected>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace quorvane {

// Who may read a file that the program writes. On Linux: mode 0600 or 0644, whatever the umask;
// on Windows the file takes the permissions of its folder either way.
enum class FileReaders { Owner, Everyone };

// Writes all of `bytes` to a new file beside `path` and renames it into place, so that a reader
// finds either the old file or the whole new one, and a link at `path` is replaced, never
// followed. Fails with the operating system's error text; the temporary file is gone then and
// whatever was at `path` stays.
[[nodiscard]] std::expected<void, std::string> write_whole_file(
    const std::filesystem::path& path, std::string_view bytes,
    FileReaders readers = FileReaders::Owner);

// Creates the file at `path`, which must not exist yet (a link there counts as existing and is
// not followed), readable by its owner alone, and writes all of `bytes`. Fails with the operating
// system's error text; a file it created is removed then.
[[nodiscard]] std::expected<void, std::string> create_new_file(const std::filesystem::path& path,
                                                               std::string_view bytes);

// Every byte of the file, read as it is. Fails with the operating system's error text.
[[nodiscard]] std::expected<std::vector<std::uint8_t>, std::string> read_whole_file(
    const std::filesystem::path& path);

// Creates the folder and every missing parent. Its last `own_levels` folders are the program's
// own: on Linux each is made 0700 (an existing one is tightened to it) and a link in place of one
// is refused; the folders above them are created 0700 when missing and otherwise left as they
// are. On Windows every folder keeps the permissions it inherits. Fails with the operating
// system's error text.
[[nodiscard]] std::expected<void, std::string> create_private_folders(
    const std::filesystem::path& path, std::size_t own_levels);

// Makes an existing file of the program's readable by its owner alone (Linux 0600; nothing on
// Windows), without following a link at `path`. A missing file is no failure. Fails with the
// operating system's error text.
[[nodiscard]] std::expected<void, std::string> make_file_private(const std::filesystem::path& path);

// Deletes the file. Fails with the operating system's error text.
[[nodiscard]] std::expected<void, std::string> remove_file(const std::filesystem::path& path);

}  // namespace quorvane
