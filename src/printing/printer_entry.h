#pragma once

#include <string>

namespace quorvane {

namespace json {
class Value;
}  // namespace json

// One choice of the printer list. `name` is what the settings store as `printerName`: a system
// printer's name, or "p21:" and the COM port of a NELKO P21.
struct PrinterEntry {
  std::string name;
  std::string displayName;
  bool isDefault = false;

  bool operator==(const PrinterEntry&) const = default;
};

// The members {"name":…,"displayName":…,"isDefault":…} in this order, into a json::Writer (the
// setup page's form) or a json::ValueBuilder.
template <class Sink>
void serialize_printer_entry(Sink& sink, const PrinterEntry& entry);

// The native setup reply's form: a generic object, so written with its keys in byte order.
[[nodiscard]] json::Value printer_entry_to_value(const PrinterEntry& entry);

}  // namespace quorvane
