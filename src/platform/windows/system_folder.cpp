#include "platform/windows/system_folder.h"

#include <string>

namespace quorvane::platform {

std::expected<std::filesystem::path, DWORD> system_folder_path(std::wstring_view relative) {
  std::wstring folder(MAX_PATH, L'\0');
  for (;;) {
    const UINT n = ::GetSystemDirectoryW(folder.data(), static_cast<UINT>(folder.size()));
    if (n == 0) return std::unexpected(::GetLastError());
    // Too small a buffer is answered with the size needed, terminator included.
    if (n < folder.size()) {
      folder.resize(n);
      break;
    }
    folder.resize(n);
  }
  return std::filesystem::path(folder) / std::filesystem::path(std::wstring(relative));
}

}  // namespace quorvane::platform
