#include "app/desktop_role.h"

#include "app/desktop_module.h"
#include "app/exit_codes.h"
#include "app/standard_error.h"
#include "registration/host_registration.h"

namespace quorvane {

int run_desktop_role() {
  if (auto registered = register_host(); !registered) {
    write_error_line("Browser registration: " + registered.error());
  }
  auto ended = run_desktop_module();
  if (!ended) {
    write_error_line("Quorvane failed to start: " + ended.error());
    return kCannotStartExitCode;
  }
  return *ended;
}

}  // namespace quorvane
