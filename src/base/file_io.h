#pragma once

#include <expected>
#include <filesystem>
#include <string>
#include <string_view>

namespace quorvane {

// Creates the file, or empties an existing one, and writes all of `bytes`. Fails with the
// operating system's error text; a failed write may leave a partly written file behind.
[[nodiscard]] std::expected<void, std::string> write_whole_file(const std::filesystem::path& path,
                                                                std::string_view bytes);

}  // namespace quorvane
