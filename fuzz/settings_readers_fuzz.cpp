// Arbitrary bytes through the stored-settings and job-payload readers, straight from text, as a
// member of a request and through a generic value. A record that is read must write out and read
// back unchanged, and the request reader must read it as the same record.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <span>
#include <string>
#include <string_view>
#include <variant>

#include "jobs/random_label_job.h"
#include "json/value.h"
#include "service/request_decoder.h"
#include "store/settings_json.h"

namespace {

bool all_finite(const quorvane::AppSettings& s) {
  return std::isfinite(s.paperWidthIn) && std::isfinite(s.paperHeightIn) &&
         std::isfinite(s.offsetXMm) && std::isfinite(s.offsetYMm) && std::isfinite(s.scalePercent);
}

// The text as the member `name` of a request of variant `type`.
std::expected<quorvane::NativeRequest, quorvane::json::Error> as_member(std::string_view type,
                                                                       std::string_view name,
                                                                       std::string_view text) {
  std::string body = "{\"type\":\"";
  body += type;
  body += "\",\"version\":1,\"";
  body += name;
  body += "\":";
  body += text;
  body += "}";
  return quorvane::parse_native_request(std::span<const char>(body.data(), body.size()));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace quorvane;
  const std::string_view text(reinterpret_cast<const char*>(data), size);

  auto settings = parse_app_settings(text);
  auto save = as_member("save_setup", "settings", text);
  // One value on its own is read alike by both; the request reader only knows no positions.
  if (settings && save && !(std::get<request::SaveSetup>(*save).settings == *settings)) {
    std::abort();
  }
  if (settings && all_finite(*settings)) {
    std::string stored;
    app_settings_to_json(*settings, stored);
    auto again = parse_app_settings(stored);
    if (!again || !(*again == *settings)) std::abort();
    auto from_value = deserialize_app_settings_map(app_settings_to_value(*settings));
    if (!from_value || !(*from_value == *settings)) std::abort();
  }

  auto job = parse_job_payload(text);
  auto print = as_member("print_random_label", "job", text);
  if (job && print && !(std::get<request::PrintRandomLabel>(*print).job == *job)) std::abort();
  if (job) {
    auto again = parse_job_payload(serialize_job(*job));
    if (!again || !(*again == *job)) std::abort();
  }

  if (auto value = json::parse_value(text)) {
    (void)deserialize_app_settings_map(*value);
    (void)deserialize_app_settings_seq(*value);
  }
  return 0;
}
