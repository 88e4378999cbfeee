#pragma once

#include <chrono>
#include <filesystem>
#include <memory>

#include "platform/printer_queries.h"

namespace quorvane::platform {

// The printer query answered from CUPS destinations: nothing on standard output for no
// printers, a bare {"Name":…,"Default":…} object for one, an array for several, each followed by
// a line feed. No reachable print server counts as no printers; any other failure gives exit
// code 1 with its cause on standard error: the connection's error, an unreadable answer, the
// HTTP status or CUPS's text, and "The print server did not answer" when the whole query has
// not been answered within `answer_timeout`. Names that are not UTF-8 are written with U+FFFD in
// their place. Without a limit given, the query waits 60 s.
[[nodiscard]] ProcessOutput cups_printer_query(std::chrono::milliseconds answer_timeout);
[[nodiscard]] ProcessOutput cups_printer_query();

// The paired-port query answered from the RFCOMM devices `rfcomm<N>` in `device_folder`, in
// increasing N: a JSON array of {"name":…,"address":"COM<N+1>"} objects ("[]" for none).
[[nodiscard]] ProcessOutput rfcomm_port_query(const std::filesystem::path& device_folder);

// Both queries, with the RFCOMM devices looked up in `device_folder`.
[[nodiscard]] std::unique_ptr<PrinterQueries> linux_printer_queries(
    std::filesystem::path device_folder);

}  // namespace quorvane::platform
