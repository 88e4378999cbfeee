#include "service/setup_view.h"

#include "json/writer.h"
#include "printing/printer_list.h"
#include "service/stored_settings.h"
#include "store/print_job_record_json.h"
#include "store/settings_json.h"

namespace quorvane {

std::expected<AppState, std::string> load_app_state(const StoreLocation& location,
                                                   const platform::PrinterQueries& queries) {
  auto opened = open_store_with_settings(location);
  if (!opened) {
    return std::unexpected(std::move(opened.error()));
  }
  auto printers = list_printers(queries);
  if (!printers) {
    return std::unexpected(printers.error().text());
  }
  auto jobs = recent_jobs(opened->store, 10);
  if (!jobs) {
    return std::unexpected(jobs.error().text());
  }
  return AppState{std::move(opened->settings), std::move(*printers), std::move(*jobs)};
}

json::Value app_state_to_value(const AppState& state) {
  json::Value::Array printers;
  printers.reserve(state.printers.size());
  for (const auto& entry : state.printers) {
    printers.push_back(printer_entry_to_value(entry));
  }
  json::Value::Array jobs;
  jobs.reserve(state.recentJobs.size());
  for (const auto& record : state.recentJobs) {
    jobs.push_back(print_job_record_to_value(record));
  }
  json::Value::Object object;
  object.emplace("settings", app_settings_to_value(state.settings));
  object.emplace("printers", json::Value::array(std::move(printers)));
  object.emplace("recentJobs", json::Value::array(std::move(jobs)));
  return json::Value::object(std::move(object));
}

std::string serialize_app_state(const AppState& state) {
  std::string out;
  json::Writer writer(out);
  writer.begin_object();
  writer.key("settings");
  serialize_app_settings(writer, state.settings);
  writer.key("printers");
  writer.begin_array();
  for (const auto& entry : state.printers) {
    serialize_printer_entry(writer, entry);
  }
  writer.end_array();
  writer.key("recentJobs");
  writer.begin_array();
  for (const auto& record : state.recentJobs) {
    serialize_print_job_record(writer, record);
  }
  writer.end_array();
  writer.end_object();
  return out;
}

}  // namespace quorvane
