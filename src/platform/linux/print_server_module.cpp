// The entry of the print-server module: the spooler and printer query on CUPS.
#include "platform/linux/print_server_module.h"

#include "platform/linux/printer_queries_linux.h"

namespace {

constexpr quorvane::platform::PrintServerFunctions kFunctions = {
    &quorvane::platform::system_spooler,
    static_cast<quorvane::platform::ProcessOutput (*)()>(&quorvane::platform::cups_printer_query),
};

}  // namespace

extern "C" __attribute__((visibility("default"))) const quorvane::platform::PrintServerFunctions*
quorvane_print_server_functions() {
  return &kFunctions;
}
