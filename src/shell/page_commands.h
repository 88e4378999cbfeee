#pragma once

#include <expected>
#include <memory>
#include <string>

#include "service/request_dispatch.h"
#include "service/setup_view.h"
#include "settings/app_settings.h"
#include "shell/command_bridge.h"
#include "shell/task_runtime.h"

namespace quorvane {

// What the page's commands reach. The environment is shared with print tasks that may outlive
// the window.
struct PageServices {
  std::shared_ptr<const ServiceEnvironment> service;
  TaskRuntime& runtime;
};

// Serves the page's five commands; returns false for any other name. Every command it serves is
// answered exactly once: print_manual_label later, from the main loop, the others before this
// returns.
[[nodiscard]] bool handle_gui_command(CommandRequest request, const PageServices& services);

// Normalises the prefixes, validates, then stores under the operations lock and answers the fresh
// setup view. Fails with the rule's message or the failing layer's text.
[[nodiscard]] std::expected<AppState, std::string> save_settings(AppSettings settings,
                                                                 const ServiceEnvironment& environment);

// Prints "A1" as a manual job with a new request identity. Returns the reply's message, else
// "Submitted"; fails with the reply's message, else "Printing failed".
[[nodiscard]] std::expected<std::string, std::string> print_test_label(
    const ServiceEnvironment& environment);

// The reply of a print_manual_label request for exactly these texts.
[[nodiscard]] ServiceResponse run_manual_label_request(std::string code, std::string requestId,
                                                       const ServiceEnvironment& environment);

}  // namespace quorvane
