/*
 * Builds the list of printers the user can pick. It runs a PowerShell query for the system
 * printers, parses the JSON it prints and reads each object into a WindowsPrinter through a field
 * table. Printers with reachable names are kept, and the paired P21 ports from a second query are
 * appended. Any failure of the first query, its JSON or a record returns before the P21 query
 * runs.
 */
#include "printing/printer_list.h"

#include <array>

#include "base/unicode.h"
#include "base/utf8_utf16.h"
#include "json/deserializer.h"
#include "json/value_deserializer.h"
#include "printing/paired_p21.h"
#include "printing/printer_name.h"
#include "base/utf8_utf16.h"

namespace quorvane {
namespace {

// The console output is set to UTF-8 so that printer names outside ASCII reach the parser as
// UTF-8.
constexpr std::string_view kPrinterScript =
    "[Console]::OutputEncoding=[Text.UTF8Encoding]::new(); Get-CimInstance Win32_Printer | "
    "Select-Object Name,Default | ConvertTo-Json -Compress";

// The field order fixes the index that field() receives: 0 for Name, 1 for Default.
constexpr std::array<json::RecordField, 2> kFields = {{{"Name"}, {"Default"}}};

class WindowsPrinterReader final : public json::FieldTable {
 public:
  explicit WindowsPrinterReader(WindowsPrinter& printer)
      : FieldTable(kFields, "struct WindowsPrinter with 2 elements"), printer_(printer) {}

  // Every index other than 0 is taken as Default, so a third field added to kFields needs its own
  // branch here.
  std::expected<void, json::Error> field(std::size_t index, json::Deserializer& value) override {
    if (index == 0) {
      auto name = value.read_string("a string");
      if (!name) return std::unexpected(name.error());
      printer_.Name = std::move(*name);
    } else {
      auto is_default = value.read_bool("a boolean");
      if (!is_default) return std::unexpected(is_default.error());
      printer_.Default = *is_default;
    }
    return {};
  }

 private:
  WindowsPrinter& printer_;
};

// What the printer script prints when there are no printers at all.
bool is_blank(std::string_view text) {
  // Whitespace only, including an empty string, counts as blank; the list then has no system
  // printers instead of failing with a JSON error.
  return text.find_first_not_of(" \t\n\f\r") == std::string_view::npos;
}

}  // namespace

platform::PrinterQuery windows_printer_query() {
  return {platform::PrinterQueryKind::SystemPrinters,
          "powershell.exe",
          {"-NoProfile", "-NonInteractive", "-Command", std::string(kPrinterScript)}};
}

std::expected<std::vector<PrinterEntry>, PrintError> list_printers(
    const platform::PrinterQueries& queries) {
  auto output = queries.run(windows_printer_query());
  if (!output) return std::unexpected(PrintError::enumerate(output.error()));
  if (output->exit_code != 0) {
    // The error output is made valid UTF-8 and trimmed of surrounding white space before it
    // becomes the Enumerate detail.
    std::string error = utf8_lossy(output->standard_error);
    return std::unexpected(PrintError::enumerate(std::string(trim_white_space(error))));
  }

  std::vector<PrinterEntry> entries;
  if (!is_blank(output->standard_output)) {
    auto value = json::parse_value(output->standard_output);
    if (!value) return std::unexpected(PrintError::enumerate(value.error().text()));
    // One printer comes as a bare object, several as an array.
    auto collected = value->is_array() ? collect_windows_printers(value->as_array())
                                       : collect_windows_printers(std::span(&*value, 1));
    // Errors from collect_windows_printers are already Enumerate errors and pass on as they are.
    if (!collected) return std::unexpected(collected.error());
    entries = std::move(*collected);
  }
  // P21 entries are appended even when there are no system printers, and a failed P21 query adds
  // none.
  add_p21_printers(entries, queries);
  return entries;
}

std::expected<std::vector<PrinterEntry>, PrintError> collect_windows_printers(
    std::span<const json::Value> values) {
  std::vector<PrinterEntry> entries;
  entries.reserve(values.size());
  for (const json::Value& value : values) {
    WindowsPrinter printer;
    WindowsPrinterReader reader(printer);
    json::ValueDeserializer source(value);
    // A value that is not an object of Name and Default stops the whole collection, and the
    // entries read before it are dropped.
    if (auto read = source.read_record("struct WindowsPrinter", reader); !read) {
      return std::unexpected(PrintError::enumerate(read.error().text()));
    }
    // A name that the print could only reach cut short is not offered.
    if (!is_reachable_printer_name(printer.Name)) continue;
    // The system name serves both as the stored name and as the display name.
    entries.push_back({printer.Name, printer.Name, printer.Default});
  }
  return entries;
}

void add_p21_printers(std::vector<PrinterEntry>& entries, const platform::PrinterQueries& queries) {
  for (PairedP21& port : list_paired_p21(queries)) {
    // The address "COM5" becomes the stored name "p21:COM5", which route_print_job splits back
    // into "COM5"; these entries are never marked as the default.
    entries.push_back(
        {"p21:" + port.address, port.name + " (P21 Bluetooth \u00B7 experimental)", false});
  }
}

}  // namespace quorvane
