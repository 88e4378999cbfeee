/*
 * Chooses one role from the command line and runs it: registering or unregistering the browser
 * host, serving native messages on this machine's printers, or the desktop role. Arguments that
 * are not Unicode text stop the program with the cannot-start code before any role is chosen.
 */
#include "app/run_program.h"

#include <algorithm>
#include <string_view>

#include "app/cannot_start.h"
#include "app/desktop_module.h"
#include "app/desktop_role.h"
#include "app/exit_codes.h"
#include "app/standard_error.h"
#include "app/system_print_platform.h"
#include "platform/standard_streams.h"
#include "registration/host_registration.h"
#include "service/native_host.h"

namespace quorvane {
namespace {

// Only a whole argument matches: "--register-host=1" is not "--register-host".
bool contains(const std::vector<std::string>& arguments, std::string_view text) {
  return std::find(arguments.begin(), arguments.end(), text) != arguments.end();
}

// The registration roles exit 1 with the reason on standard error, or 0 on success.
int report_registration(const std::expected<void, std::string>& outcome) {
  if (!outcome) {
    write_error_line(outcome.error());
    return 1;
  }
  return 0;
}

// The host role, printing on this machine's printers.
std::expected<void, std::string> serve_native_host() {
  // The platform must outlive run_native_host, which is handed only print_platform.get().
  const SystemPrintPlatform print_platform;
  return run_native_host(StoreLocation::from_known_folders(), print_platform.get(),
                         open_setup_window);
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
  // Standard error may be a pipe that nobody reads any more; writing to it must fail quietly
  // instead of ending the process, so that every role keeps its exit code.
  platform::use_raw_standard_streams();
  const auto arguments = platform::program_arguments(argc, argv);
  if (!arguments) {
    write_error_line(cannot_start_text("an argument is not valid Unicode text"));
    return kCannotStartExitCode;
  }

  switch (select_role(*arguments)) {
    case ProgramRole::Register:
      return report_registration(register_host());
    case ProgramRole::Unregister:
      return report_registration(unregister_host());
    case ProgramRole::NativeHost:
      // A host that fails is reported, but the process still exits 0.
      if (auto served = serve_native_host(); !served) {
        write_error_line("native messaging host failed: " + served.error());
      }
      return 0;
    case ProgramRole::Desktop:
      return run_desktop_role(show_cannot_start);
  }
  // Reached only with a value outside the four enumerators.
  return kCannotStartExitCode;
}

}  // namespace quorvane
