#include "app/desktop_role.h"

#include "app/standard_error.h"
#include "registration/host_registration.h"

namespace quorvane {
namespace {

constexpr int kCannotStart = 101;

}  // namespace

// The Windows window and tray come with the next part of the Windows build. The start keeps its
// order: the registration refresh first, then the failure to build the application.
int run_desktop_role() {
  if (auto registered = register_host(); !registered) {
    write_error_line("Browser registration: " + registered.error());
  }
  write_error_line("Quorvane failed to start: the setup window is not part of this Windows build");
  return kCannotStart;
}

}  // namespace quorvane
