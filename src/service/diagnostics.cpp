/*
 * Exports a diagnostics snapshot. It opens the store with its settings and reads the 50 newest job
 * records. It then writes a pretty JSON file into the store's data folder with the export time,
 * app version, platform, whether a printer is set, paper size, dpi and the job list. jobs_to_json
 * turns each record into its JSON value and drops the fields kept out of the export.
 */
#include "service/diagnostics.h"

#include "base/app_identity.h"
#include "base/file_io.h"
#include "base/utc_clock.h"
#include "json/writer.h"
#include "base/path_text.h"
#include "platform/platform_name.h"
#include "service/stored_settings.h"
#include "store/print_job_record_json.h"

namespace quorvane {

json::Value::Array jobs_to_json(std::vector<PrintJobRecord> jobs) {
  json::Value::Array out;
  out.reserve(jobs.size());
  for (const auto& job : jobs) {
    json::Value value = print_job_record_to_value(job);
    // The record's value form, less what the export leaves out.
    for (const char* left_out : {"sourceJobId", "payloadJson", "createdAt"}) {
      // Erasing through as_object relies on each record's value form being an object.
      value.as_object().erase(left_out);
    }
    out.push_back(std::move(value));
  }
  return out;
}

std::expected<std::string, std::string> export_diagnostics(const StoreLocation& location) {
  auto opened = open_store_with_settings(location);
  if (!opened) {
    return std::unexpected(std::move(opened.error()));
  }
  const AppSettings& settings = opened->settings;
  auto jobs = recent_jobs(opened->store, 50);
  if (!jobs) {
    return std::unexpected(jobs.error().text());
  }

  json::Value::Object object;
  object.emplace("exportedAt", json::Value::string(format_rfc3339(utc_now())));
  object.emplace("appVersion", json::Value::string(std::string(kAppVersion)));
  object.emplace("platform", json::Value::string(std::string(platform::platform_name())));
  // Only whether a printer is named goes out, never the name.
  object.emplace("printerConfigured", json::Value::boolean(settings.printerName.has_value()));
  // Paper is written as [width, height] from the settings' inch fields.
  object.emplace("paper", json::Value::array({json::Value::real(settings.paperWidthIn),
                                              json::Value::real(settings.paperHeightIn)}));
  object.emplace("dpi", json::Value::unsigned_integer(settings.dpi));
  object.emplace("jobs", json::Value::array(jobs_to_json(std::move(*jobs))));

  // utc_now is read a second time here, so the file stamp can differ from exportedAt.
  const auto path =
      opened->store.data_dir() / ("diagnostics-" + format_file_stamp(utc_now()) + ".json");
  if (auto written = write_whole_file(path, json::to_pretty(json::Value::object(std::move(object))));
      !written) {
    return std::unexpected(written.error());
  }
  return path_utf8_lossy(path);
}

}  // namespace quorvane
