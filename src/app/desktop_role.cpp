#include "app/desktop_role.h"

#include "app/desktop_application.h"
#include "app/standard_error.h"
#include "registration/host_registration.h"

namespace quorvane {
namespace {

constexpr int kCannotStart = 101;

}  // namespace

int run_desktop_role() {
  if (auto registered = register_host(); !registered) {
    write_error_line("Browser registration: " + registered.error());
  }
  auto ended = run_desktop_application();
  if (!ended) {
    write_error_line("Quorvane failed to start: " + ended.error());
    return kCannotStart;
  }
  return *ended;
}

}  // namespace quorvane
