#include "platform/standard_streams.h"

#include <windows.h>
#include <fcntl.h>
#include <io.h>
#include <shellapi.h>

#include "base/windows/wide_text.h"

namespace quorvane::platform {

void use_raw_standard_streams() {
  // Text mode would turn "\n" into "\r\n" and stop reading at 0x1a, corrupting frames.
  for (const int fd : {0, 1, 2}) _setmode(fd, _O_BINARY);
}

// Anonymous pipes are blocking on Windows, so "try again" does not come; should it, the next
// attempt waits a moment instead of spinning.
std::expected<void, std::string> wait_until_stream_ready(int, bool) {
  Sleep(1);
  return {};
}

// The program opens its files as Win32 handles, never as C runtime descriptors, so nothing can
// take the place of a missing standard stream: its descriptor keeps failing with EBADF.
void hold_missing_standard_streams() {}

std::optional<std::vector<std::string>> program_arguments(int, char**) {
  // The narrow arguments are in the ANSI code page; the wide command line is the original.
  int count = 0;
  wchar_t** wide = ::CommandLineToArgvW(::GetCommandLineW(), &count);
  if (wide == nullptr) return std::nullopt;
  std::vector<std::string> arguments;
  bool valid = true;
  for (int i = 0; i < count && valid; ++i) {
    auto argument = utf8_from_wide(wide[i]);
    valid = argument.has_value();
    if (valid) arguments.push_back(std::move(*argument));
  }
  ::LocalFree(wide);
  if (!valid) return std::nullopt;
  return arguments;
}

}  // namespace quorvane::platform
