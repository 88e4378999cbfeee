#include "platform/own_process.h"

#include <windows.h>

#include "base/os_error.h"
#include "platform/windows/command_line.h"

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

std::expected<void, std::string> start_detached(const std::filesystem::path& program,
                                                const std::vector<std::string>& arguments) {
  auto line = command_line(program.native(), arguments);
  if (!line) return std::unexpected(os_error_text(ERROR_NO_UNICODE_TRANSLATION));
  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  PROCESS_INFORMATION process{};
  // No creation flags and no handles passed on: the new process never holds the caller's pipes.
  if (!::CreateProcessW(program.c_str(), line->data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr,
                        &startup, &process)) {
    return std::unexpected(last_os_error_text());
  }
  ::CloseHandle(process.hThread);
  ::CloseHandle(process.hProcess);
  return {};
}

}  // namespace quorvane::platform
