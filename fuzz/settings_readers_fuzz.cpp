// Arbitrary bytes through the stored-settings and job-payload readers, straight from text and
// through the buffered and generic values. A record that is read must write out and read back
// unchanged.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "jobs/random_label_job.h"
#include "json/reader.h"
#include "json/value.h"
#include "store/settings_json.h"

namespace {

bool all_finite(const quorvane::AppSettings& s) {
  return std::isfinite(s.paperWidthIn) && std::isfinite(s.paperHeightIn) &&
         std::isfinite(s.offsetXMm) && std::isfinite(s.offsetYMm) && std::isfinite(s.scalePercent);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace quorvane;
  const std::string_view text(reinterpret_cast<const char*>(data), size);

  auto settings = parse_app_settings(text);
  if (settings && all_finite(*settings)) {
    std::string stored;
    app_settings_to_json(*settings, stored);
    auto again = parse_app_settings(stored);
    if (!again || !(*again == *settings)) std::abort();
    auto from_value = deserialize_app_settings_map(app_settings_to_value(*settings));
    if (!from_value || !(*from_value == *settings)) std::abort();
  }

  auto job = parse_job_payload(text);
  if (job) {
    auto again = parse_job_payload(serialize_job(*job));
    if (!again || !(*again == *job)) std::abort();
  }

  json::Reader reader(text);
  if (auto content = reader.read_content()) {
    (void)deserialize_app_settings_content(*content);
    (void)deserialize_random_label_job_content(*content);
  }
  if (auto value = json::parse_value(text)) {
    (void)deserialize_app_settings_map(*value);
    (void)deserialize_app_settings_seq(*value);
  }
  return 0;
}
