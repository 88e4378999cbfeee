#pragma once

#include <expected>
#include <span>
#include <vector>

#include "json/value.h"
#include "platform/printer_queries.h"
#include "printing/print_error.h"
#include "printing/printer_entry.h"

namespace quorvane {

// One system printer as the printer query reports it.
struct WindowsPrinter {
  std::string Name;
  bool Default = false;
};

// The query for the system printers, as the shell runs it.
[[nodiscard]] platform::PrinterQuery windows_printer_query();

// The printers the user can choose: the system printers in the query's order, then one entry per
// paired P21 port. Any failure of the printer query is an Enumerate error, and then no P21 entry
// is listed either. Nothing is cached: every call runs both queries afresh.
[[nodiscard]] std::expected<std::vector<PrinterEntry>, PrintError> list_printers(
    const platform::PrinterQueries& queries);

// Reads each value as a WindowsPrinter (an object with "Name" and "Default", or an array of the
// two); the first that does not fit fails the whole list with the JSON reader's text. A printer
// whose name has a control character is left out: no print could reach it by that name.
[[nodiscard]] std::expected<std::vector<PrinterEntry>, PrintError> collect_windows_printers(
    std::span<const json::Value> values);

// Appends one entry per paired P21 port: "p21:{address}", "{name} (P21 Bluetooth · experimental)".
void add_p21_printers(std::vector<PrinterEntry>& entries, const platform::PrinterQueries& queries);

}  // namespace quorvane
