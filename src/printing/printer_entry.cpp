/*
 * Writes a PrinterEntry's three members through any sink that offers begin_object, key, string,
 * boolean and end_object, and builds a json::Value with the same code.
 */
#include "printing/printer_entry.h"

#include "json/value.h"
#include "json/value_builder.h"
#include "json/writer.h"

namespace quorvane {

template <class Sink>
void serialize_printer_entry(Sink& sink, const PrinterEntry& entry) {
  sink.begin_object();
  sink.key("name");
  sink.string(entry.name);
  sink.key("displayName");
  sink.string(entry.displayName);
  sink.key("isDefault");
  sink.boolean(entry.isDefault);
  sink.end_object();
}

// The template is defined only in this file, so only these two sinks can be linked; another sink
// type needs its own line here.
template void serialize_printer_entry(json::Writer&, const PrinterEntry&);
template void serialize_printer_entry(json::ValueBuilder&, const PrinterEntry&);

json::Value printer_entry_to_value(const PrinterEntry& entry) {
  return json::build_value(serialize_printer_entry<json::ValueBuilder>, entry);
}

}  // namespace quorvane
