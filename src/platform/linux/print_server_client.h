#pragma once

#include <memory>

#include "platform/process_output.h"
#include "platform/spooler.h"

namespace quorvane::platform {

// The spooler on CUPS, reached through the print-server module, which its first call loads (or
// prepare() starts loading). Without the module every call fails with the reason, the way an
// unreachable spooler would.
[[nodiscard]] std::unique_ptr<Spooler> print_server_module_spooler();

// The printer query on CUPS, reached through the print-server module, which it loads. Without
// the module the query fails with exit code 1 and the reason on standard error.
[[nodiscard]] ProcessOutput print_server_module_printer_query();

}  // namespace quorvane::platform
