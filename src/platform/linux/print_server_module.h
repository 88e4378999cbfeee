#pragma once

#include <memory>
#include <string_view>

#include "platform/process_output.h"
#include "platform/spooler.h"

namespace quorvane::platform {

// The print-server client (CUPS and the libraries it brings) lives in a module of its own, so
// that a process loads it only when it lists printers or prints.
inline constexpr std::string_view kPrintServerModule = "quorvane-print-server";
inline constexpr const char* kPrintServerEntry = "quorvane_print_server_functions";

// What the module offers, as its entry function returns it.
struct PrintServerFunctions {
  std::unique_ptr<Spooler> (*make_spooler)();
  ProcessOutput (*printer_query)();
};
using PrintServerEntry = const PrintServerFunctions*();

}  // namespace quorvane::platform
