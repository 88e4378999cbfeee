#include "app/desktop_role.h"

#include "app/standard_error.h"
#include "registration/host_registration.h"

namespace quorvane {
namespace {

constexpr int kCannotStart = 101;

}  // namespace

// The setup window needs a web view that this build cannot carry, so the desktop role cannot
// start. It keeps the order of a real start: the registration refresh first, then the failure
// to build the application.
int run_desktop_role() {
  if (auto registered = register_host(); !registered) {
    write_error_line("Browser registration: " + registered.error());
  }
  write_error_line("Quorvane failed to start: this Windows build has no setup window");
  return kCannotStart;
}

}  // namespace quorvane
