// The desktop module: the desktop application with its window, page and tray, started by the
// desktop role once it has refreshed the registration.
#include <exception>
#include <memory>
#include <optional>
#include <string>
#include <type_traits>

#include "app/cannot_start.h"
#include "app/desktop/desktop_main.h"
#include "app/desktop_module.h"
#include "app/exit_codes.h"
#include "app/standard_error.h"
#include "app/system_print_platform.h"
#include "platform/stack_thread.h"
#include "service/request_dispatch.h"
#include "shell/app_context.h"
#include "shell/desktop_application.h"
#include "shell/page_commands.h"
#include "shell/task_runtime.h"
#include "shell/tray.h"

namespace quorvane {
namespace {

// The request service's view of this machine. Print tasks still running when the application
// ends keep it alive until they finish.
std::shared_ptr<const ServiceEnvironment> system_service_environment() {
  auto platform = std::make_shared<const SystemPrintPlatform>();
  return std::shared_ptr<const ServiceEnvironment>(
      new ServiceEnvironment{StoreLocation::from_known_folders(), platform->get(),
                             open_setup_window},
      [platform](const ServiceEnvironment* environment) { delete environment; });
}

int run_desktop_application() {
  const auto runtime = main_loop_task_runtime();
  const PageServices services{system_service_environment(), *runtime};
  DesktopApplicationHooks hooks{
      .setup = setup_tray,
      .on_window_event = hide_on_close,
      .invoke_handler = [&services](CommandRequest request) {
        return handle_gui_command(std::move(request), services);
      },
  };

  std::optional<std::expected<AppContext, std::string>> context;
  auto thread = platform::run_on_thread_with_stack(
      platform::kContextThreadStackSize, "create-context",
      [&context] { context = generate_app_context(); });
  if (!thread) {
    write_error_line("unable to create thread with 8MiB stack: " + thread.error());
    return kCannotStartExitCode;
  }
  if (!context || !*context) {
    write_error_line("the application context failed during its creation: " +
                     (context ? context->error() : std::string("no context was made")));
    return kCannotStartExitCode;
  }

  auto application = build_desktop_application(std::move(hooks), **context);
  if (!application) {
    write_error_line(cannot_start_text(application.error()));
    return kCannotStartExitCode;
  }
  auto exit_code = (*application)->run();
  if (!exit_code) {
    write_error_line(cannot_start_text(exit_code.error()));
    return kCannotStartExitCode;
  }
  return *exit_code;
}

}  // namespace
}  // namespace quorvane

extern "C" __attribute__((visibility("default"))) int quorvane_desktop_main() {
  // Nothing may leave the module as an exception: the caller is another binary.
  try {
    return quorvane::run_desktop_application();
  } catch (const std::exception& error) {
    quorvane::write_error_line(quorvane::cannot_start_text(error.what()));
  } catch (...) {
    quorvane::write_error_line(quorvane::cannot_start_text("an unexpected failure"));
  }
  return quorvane::kCannotStartExitCode;
}
static_assert(std::is_same_v<decltype(quorvane_desktop_main), quorvane::DesktopMain>);
