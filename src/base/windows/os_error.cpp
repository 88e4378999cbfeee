/*
 * Turns a Windows error code into UTF-8 text from the system message table and passes it, with the
 * code, to format_os_error.
 */
#include "base/os_error.h"

#include <windows.h>

#include "base/windows/wide_text.h"

namespace quorvane {

std::string os_error_text(int error_code) {
  wchar_t* message = nullptr;
  // ALLOCATE_BUFFER makes the system allocate the message and store its address through the
  // pointer-to-pointer cast, hence the LocalFree; a failure leaves the text empty.
  const DWORD length = ::FormatMessageW(
      FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
      nullptr, static_cast<DWORD>(error_code), 0, reinterpret_cast<wchar_t*>(&message), 0, nullptr);
  std::string text = length > 0 ? utf8_from_wide_lossy(std::wstring_view(message, length)) : "";
  if (message != nullptr) ::LocalFree(message);
  return format_os_error(std::move(text), error_code);
}

std::string last_os_error_text() { return os_error_text(static_cast<int>(::GetLastError())); }

}  // namespace quorvane
