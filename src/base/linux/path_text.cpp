/*
 * Linux paths are native byte strings: returned unchanged when they are valid UTF-8, otherwise
 * converted lossily.
 */
#include "base/path_text.h"

#include "base/utf8_utf16.h"

namespace quorvane {

std::optional<std::string> path_utf8(const std::filesystem::path& path) {
  if (!is_valid_utf8(path.native())) return std::nullopt;
  return path.native();
}

std::string path_utf8_lossy(const std::filesystem::path& path) { return utf8_lossy(path.native()); }

}  // namespace quorvane
