#include "platform/standard_streams.h"

#include <windows.h>
#include <fcntl.h>
#include <io.h>
#include <shellapi.h>

#include "base/windows/wide_text.h"
#include "platform/windows/handle_stream.h"

namespace quorvane::platform {

void use_raw_standard_streams() {
  // Text mode would turn "\n" into "\r\n" and stop reading at 0x1a, corrupting frames.
  for (const int fd : {0, 1, 2}) _setmode(fd, _O_BINARY);
}

std::unique_ptr<ByteStream> standard_byte_stream() {
  return handle_stream(::GetStdHandle(STD_INPUT_HANDLE), ::GetStdHandle(STD_OUTPUT_HANDLE));
}

// Opening a file never changes the standard handles, so a missing one stays missing by itself.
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
