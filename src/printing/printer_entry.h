#pragma once

#include <string>

namespace quorvane {

namespace json {
class Value;
class Writer;
}  // namespace json

// One choice of the printer list. `name` is what the settings store as `printerName`: a system
// printer's name, or "p21:" and the COM port of a NELKO P21.
struct PrinterEntry {
  std::string name;
  std::string displayName;
  bool isDefault = false;

  bool operator==(const PrinterEntry&) const = default;
};

// The setup page's form: {"name":…,"displayName":…,"isDefault":…}, compact, in this order.
void serialize_printer_entry(json::Writer& writer, const PrinterEntry& entry);

// The native setup reply's form: a generic object, so written with its keys in byte order.
[[nodiscard]] json::Value printer_entry_to_value(const PrinterEntry& entry);

}  // namespace quorvane
