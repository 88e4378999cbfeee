/*
 * Runs the desktop role. The browser registration is refreshed first, and its failure is only
 * reported. A desktop module that cannot run ends with the cannot-start code.
 */
#include "app/desktop_role.h"

#include <string>

#include "app/desktop_module.h"
#include "app/exit_codes.h"
#include "app/standard_error.h"
#include "registration/host_registration.h"

namespace quorvane {

int run_desktop_role(const CannotStartNotice& notice) {
  if (auto registered = register_host(); !registered) {
    write_error_line("Browser registration: " + registered.error());
  }
  auto ended = run_desktop_module();
  if (!ended) {
    // The same text goes to standard error and to the caller's notice.
    const std::string text = cannot_start_text(ended.error());
    write_error_line(text);
    notice(text);
    return kCannotStartExitCode;
  }
  return *ended;
}

}  // namespace quorvane
