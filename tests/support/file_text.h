#pragma once

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

namespace quorvane::testing {

// The bytes of the file at `path`; nothing when it cannot be read.
inline std::string read_file_text(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

}  // namespace quorvane::testing
