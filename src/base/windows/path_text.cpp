/*
 * On Windows a path's native text is UTF-16, so both forms go through the wide-text helpers: the
 * exact one fails on an unpaired surrogate.
 */
#include "base/path_text.h"

#include "base/windows/wide_text.h"

namespace quorvane {

std::optional<std::string> path_utf8(const std::filesystem::path& path) {
  return utf8_from_wide(path.native());
}

std::string path_utf8_lossy(const std::filesystem::path& path) {
  return utf8_from_wide_lossy(path.native());
}

}  // namespace quorvane
