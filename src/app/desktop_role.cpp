#include "app/desktop_role.h"

#include "app/desktop/desktop_entry.h"
#include "app/standard_error.h"
#include "platform/program_module.h"
#include "registration/host_registration.h"

namespace quorvane {
namespace {

constexpr int kCannotStart = 101;

}  // namespace

int run_desktop_role() {
  if (auto registered = register_host(); !registered) {
    write_error_line("Browser registration: " + registered.error());
  }
  auto module = platform::ProgramModule::load(kDesktopModule);
  if (!module) {
    write_error_line("Quorvane failed to start: " + module.error());
    return kCannotStart;
  }
  auto entry = module->entry<DesktopEntry>(kDesktopEntry);
  if (!entry) {
    write_error_line("Quorvane failed to start: " + entry.error());
    return kCannotStart;
  }
  return (*entry)();
}

}  // namespace quorvane
