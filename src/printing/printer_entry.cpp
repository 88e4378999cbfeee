#include "printing/printer_entry.h"

#include "json/value.h"
#include "json/writer.h"

namespace quorvane {

void serialize_printer_entry(json::Writer& writer, const PrinterEntry& entry) {
  writer.begin_object();
  writer.key("name");
  writer.string(entry.name);
  writer.key("displayName");
  writer.string(entry.displayName);
  writer.key("isDefault");
  writer.boolean(entry.isDefault);
  writer.end_object();
}

json::Value printer_entry_to_value(const PrinterEntry& entry) {
  json::Value::Object object;
  object.emplace("name", json::Value::string(entry.name));
  object.emplace("displayName", json::Value::string(entry.displayName));
  object.emplace("isDefault", json::Value::boolean(entry.isDefault));
  return json::Value::object(std::move(object));
}

}  // namespace quorvane
