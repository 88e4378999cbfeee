/*
 * Writes raw bytes to the standard error handle, looping over partial writes. A missing handle or
 * a failed write drops the rest silently.
 */
#include "platform/standard_error.h"

#include <windows.h>

#include <algorithm>
#include <limits>

namespace quorvane::platform {

void write_standard_error(std::string_view bytes) {
  const HANDLE error_output = ::GetStdHandle(STD_ERROR_HANDLE);
  if (error_output == nullptr || error_output == INVALID_HANDLE_VALUE) return;
  while (!bytes.empty()) {
    DWORD wrote = 0;
    const auto chunk = static_cast<DWORD>(
        std::min<std::size_t>(bytes.size(), std::numeric_limits<DWORD>::max()));
    // A write that reports zero bytes ends the loop, which would otherwise spin.
    if (!::WriteFile(error_output, bytes.data(), chunk, &wrote, nullptr) || wrote == 0) return;
    bytes.remove_prefix(wrote);
  }
}

}  // namespace quorvane::platform
