// The entry of the print-server module: the spooler and printer query on CUPS, in the module's
// process, with CUPS's own wait for each answer.
#include "platform/linux/print_server_module.h"

#include "platform/linux/cups_spooler_linux.h"
#include "platform/linux/printer_queries_linux.h"

namespace {

std::unique_ptr<quorvane::platform::Spooler> make_cups_spooler() {
  return quorvane::platform::cups_spooler(quorvane::platform::kCupsAnswerTimeout);
}

quorvane::platform::ProcessOutput list_cups_printers() {
  return quorvane::platform::cups_printer_query(quorvane::platform::kCupsAnswerTimeout);
}

constexpr quorvane::platform::PrintServerFunctions kFunctions = {&make_cups_spooler,
                                                                 &list_cups_printers};

}  // namespace

extern "C" __attribute__((visibility("default"))) const quorvane::platform::PrintServerFunctions*
quorvane_print_server_functions() {
  return &kFunctions;
}
