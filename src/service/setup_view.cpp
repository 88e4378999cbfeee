/*
 * Gathers what the setup screen shows and writes it in two forms. load_app_state reads settings,
 * printers and recent jobs through a store of its own, and write_app_state lays them out once for
 * any sink, so the generic value and the compact text share one member layout.
 */
#include "service/setup_view.h"

#include "json/value_builder.h"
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
  // The printer list is queried only after the store and settings have opened successfully, and
  // each failure becomes its display text.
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

namespace {

// Sink must offer begin_object, key, begin_array and their closers; members go settings, printers,
// recentJobs.
template <class Sink>
void write_app_state(Sink& sink, const AppState& state) {
  sink.begin_object();
  sink.key("settings");
  serialize_app_settings(sink, state.settings);
  sink.key("printers");
  sink.begin_array();
  for (const auto& entry : state.printers) {
    serialize_printer_entry(sink, entry);
  }
  sink.end_array();
  sink.key("recentJobs");
  sink.begin_array();
  for (const auto& record : state.recentJobs) {
    serialize_print_job_record(sink, record);
  }
  sink.end_array();
  sink.end_object();
}

}  // namespace

json::Value app_state_to_value(const AppState& state) {
  // The builder receives the same calls the text writer would, producing a json::Value instead of
  // text.
  return json::build_value(write_app_state<json::ValueBuilder>, state);
}

std::string serialize_app_state(const AppState& state) {
  std::string out;
  json::Writer writer(out);
  write_app_state(writer, state);
  return out;
}

}  // namespace quorvane
