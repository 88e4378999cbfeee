#pragma once

#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>

#include "platform/linux/cups_answer_timeout.h"
#include "platform/printer_queries.h"

namespace quorvane::platform {

// The printer query answered from CUPS destinations, in this process: nothing on standard
// output for no printers, a bare {"Name":…,"Default":…} object for one, an array for several,
// each followed by a line feed. No reachable print server counts as no printers; any other
// failure gives exit code 1 with its cause on standard error: the connection's error, an
// unreadable answer, the HTTP status or CUPS's text, and "The print server did not answer" when
// the whole query has not been answered within `answer_timeout` (kCupsAnswerTimeout is CUPS's
// own wait). Names that are not UTF-8 are written with U+FFFD in their place.
[[nodiscard]] ProcessOutput cups_printer_query(std::chrono::milliseconds answer_timeout);

// The paired-port query answered from the RFCOMM devices `rfcomm<N>` in `device_folder`, in
// increasing N: a JSON array of {"name":…,"address":"COM<N+1>"} objects ("[]" for none).
[[nodiscard]] ProcessOutput rfcomm_port_query(const std::filesystem::path& device_folder);

// Where the system printers come from: cups_printer_query in this process, or
// print_server_module_printer_query through the print-server module.
using SystemPrinterListing = std::function<ProcessOutput()>;

// Both queries: the system printers from `list_system_printers`, the paired ports from the
// RFCOMM devices in `device_folder`.
[[nodiscard]] std::unique_ptr<PrinterQueries> linux_printer_queries(
    SystemPrinterListing list_system_printers, std::filesystem::path device_folder);

}  // namespace quorvane::platform
