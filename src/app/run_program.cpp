#include "app/run_program.h"

#include <unistd.h>

#include <algorithm>
#include <string_view>

#include "base/unicode.h"
#include "service/native_host.h"

namespace quorvane {
namespace {

// Standard error may be missing; a failed write is not an error then.
void write_error_line(std::string_view text) {
  std::string line(text);
  line += '\n';
  std::string_view rest = line;
  while (!rest.empty()) {
    const ssize_t n = ::write(STDERR_FILENO, rest.data(), rest.size());
    if (n <= 0) {
      return;
    }
    rest.remove_prefix(static_cast<std::size_t>(n));
  }
}

bool contains(const std::vector<std::string>& arguments, std::string_view text) {
  return std::find(arguments.begin(), arguments.end(), text) != arguments.end();
}

}  // namespace

ProgramRole select_role(const std::vector<std::string>& arguments) {
  if (contains(arguments, "--unregister-host")) {
    return ProgramRole::Unregister;
  }
  if (contains(arguments, "--register-host")) {
    return ProgramRole::Register;
  }
  const bool host = contains(arguments, "--native-host") ||
                    std::any_of(arguments.begin(), arguments.end(), [](const std::string& entry) {
                      return entry.starts_with("chrome-extension://");
                    });
  return host ? ProgramRole::NativeHost : ProgramRole::Desktop;
}

int run_program(int argc, char** argv) {
  std::vector<std::string> arguments;
  arguments.reserve(static_cast<std::size_t>(argc));
  for (int i = 0; i < argc; ++i) {
    std::string argument(argv[i]);
    if (!is_valid_utf8(argument)) {
      write_error_line("Quorvane failed to start: an argument is not valid Unicode text");
      return 101;
    }
    arguments.push_back(std::move(argument));
  }

  switch (select_role(arguments)) {
    case ProgramRole::Register:
    case ProgramRole::Unregister:
      write_error_line("browser registration is not available in this build");
      return 1;
    case ProgramRole::NativeHost:
      if (auto served = run_native_host(); !served) {
        write_error_line("native messaging host failed: " + served.error());
      }
      return 0;
    case ProgramRole::Desktop:
      write_error_line("Quorvane failed to start: the desktop application is not available in this build");
      return 101;
  }
  return 101;
}

}  // namespace quorvane
