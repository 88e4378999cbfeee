#include "app/desktop_application.h"

#include "app/desktop/desktop_entry.h"
#include "platform/program_module.h"
#include "service/request_dispatch.h"

namespace quorvane {

// The desktop libraries come with their module, so that the other roles never load them.
std::expected<int, std::string> run_desktop_application() {
  auto module = platform::ProgramModule::load(kDesktopModule);
  if (!module) return std::unexpected(module.error());
  auto entry = module->entry<DesktopEntry>(kDesktopEntry);
  if (!entry) return std::unexpected(entry.error());
  return (*entry)();
}

std::expected<void, std::string> open_setup_window() { return start_setup_window_process(); }

}  // namespace quorvane
