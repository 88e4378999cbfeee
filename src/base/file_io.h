#pragma once

#include <cstdint>
#include <expected>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace quorvane {

// Creates the file, or empties an existing one, and writes all of `bytes`. Fails with the
// operating system's error text; a failed write may leave a partly written file behind.
[[nodiscard]] std::expected<void, std::string> write_whole_file(const std::filesystem::path& path,
                                                                std::string_view bytes);

// Every byte of the file, read as it is. Fails with the operating system's error text.
[[nodiscard]] std::expected<std::vector<std::uint8_t>, std::string> read_whole_file(
    const std::filesystem::path& path);

// Creates the folder and every missing parent; an existing folder is no failure. Fails with the
// operating system's error text.
[[nodiscard]] std::expected<void, std::string> create_folders(const std::filesystem::path& path);

// Deletes the file. Fails with the operating system's error text.
[[nodiscard]] std::expected<void, std::string> remove_file(const std::filesystem::path& path);

}  // namespace quorvane
