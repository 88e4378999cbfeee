#include "app/desktop_module.h"

#include "app/desktop/desktop_main.h"
#include "platform/linux/own_process_linux.h"
#include "platform/own_process.h"
#include "platform/program_module.h"

namespace quorvane {

// The desktop libraries come with their module, so that the other roles never load them.
std::expected<int, std::string> run_desktop_module() {
  auto module = platform::ProgramModule::load(kDesktopModuleName);
  if (!module) return std::unexpected(module.error());
  auto desktop_main = module->entry<DesktopMain>(kDesktopMainSymbol);
  if (!desktop_main) return std::unexpected(desktop_main.error());
  return (*desktop_main)();
}

// This executable again, as the desktop role.
std::expected<void, std::string> open_setup_window() {
  auto path = platform::own_executable_path();
  if (!path) return std::unexpected(path.error());
  return platform::start_detached(*path, {"--gui"});
}

}  // namespace quorvane
