#include "platform/own_process.h"

#include <windows.h>

#include "base/os_error.h"

namespace quorvane::platform {

std::expected<std::filesystem::path, std::string> own_executable_path() {
  std::wstring buffer(MAX_PATH, L'\0');
  for (;;) {
    const DWORD n = ::GetModuleFileNameW(nullptr, buffer.data(), static_cast<DWORD>(buffer.size()));
    if (n == 0) return std::unexpected(last_os_error_text());
    if (n < buffer.size()) {
      buffer.resize(n);
      return std::filesystem::path(buffer);
    }
    // The name was cut short to fit; try again with room for a longer one.
    buffer.resize(buffer.size() * 2);
  }
}

}  // namespace quorvane::platform
