#include "service/diagnostics.h"

#include "base/app_identity.h"
#include "base/file_io.h"
#include "base/utc_clock.h"
#include "json/writer.h"
#include "base/path_text.h"
#include "platform/platform_name.h"
#include "service/stored_settings.h"

namespace quorvane {

json::Value::Array jobs_to_json(std::vector<PrintJobRecord> jobs) {
  json::Value::Array out;
  out.reserve(jobs.size());
  for (auto& job : jobs) {
    json::Value::Object object;
    object.emplace("code", json::Value::string(std::move(job.code)));
    object.emplace("error", json::Value::optional_string(job.error));
    object.emplace("jobId", json::Value::string(std::move(job.jobId)));
    object.emplace("spoolReference", json::Value::optional_string(job.spoolReference));
    object.emplace("status", json::Value::string(std::move(job.status)));
    object.emplace("updatedAt", json::Value::string(std::move(job.updatedAt)));
    out.push_back(json::Value::object(std::move(object)));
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
  object.emplace("printerConfigured", json::Value::boolean(settings.printerName.has_value()));
  object.emplace("paper", json::Value::array({json::Value::real(settings.paperWidthIn),
                                              json::Value::real(settings.paperHeightIn)}));
  object.emplace("dpi", json::Value::unsigned_integer(settings.dpi));
  object.emplace("jobs", json::Value::array(jobs_to_json(std::move(*jobs))));

  const auto path =
      opened->store.data_dir() / ("diagnostics-" + format_file_stamp(utc_now()) + ".json");
  if (auto written = write_whole_file(path, json::to_pretty(json::Value::object(std::move(object))));
      !written) {
    return std::unexpected(written.error());
  }
  return path_utf8_lossy(path);
}

}  // namespace quorvane
