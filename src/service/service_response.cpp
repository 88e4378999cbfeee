/*
 * Builds the reply records and writes them as JSON. Each of the three builders sets ok, status and
 * its own subset of the optional members; serialize_response writes "ok" and then only the members
 * that are present, in a fixed order.
 */
#include "service/service_response.h"

#include "json/writer.h"

namespace quorvane {

ServiceResponse error_response(std::string_view code, std::string message) {
  ServiceResponse response;
  response.ok = false;
  response.status = "failed";
  response.code = std::string(code);
  response.message = std::move(message);
  return response;
}

// configured is always set here, while jobId, code and message stay absent.
ServiceResponse status_response(bool configured, const std::optional<std::string>& printerName,
                                bool paused) {
  ServiceResponse response;
  response.ok = true;
  response.status = paused ? "paused" : "ready";
  response.configured = configured;
  response.printerName = printerName;
  return response;
}

ServiceResponse job_response(std::optional<std::string> jobId, std::string status,
                             std::optional<std::string> message) {
  ServiceResponse response;
  response.ok = true;
  response.jobId = std::move(jobId);
  response.status = std::move(status);
  response.message = std::move(message);
  return response;
}

// The members are written in this order: ok, setup, jobId, status, code, message, configured,
// printerName. For example error_response("HELPER_BUSY", "x") gives
// {"ok":false,"status":"failed","code":"HELPER_BUSY","message":"x"}.
std::string serialize_response(const ServiceResponse& response) {
  std::string out;
  // Only a starting capacity; longer replies grow the buffer.
  out.reserve(128);
  json::Writer writer(out);
  writer.begin_object();
  writer.key("ok");
  writer.boolean(response.ok);
  if (response.setup) {
    writer.key("setup");
    writer.value(*response.setup);
  }
  const auto text_member = [&writer](std::string_view name, const std::optional<std::string>& text) {
    if (text) {
      writer.key(name);
      writer.string(*text);
    }
  };
  text_member("jobId", response.jobId);
  text_member("status", response.status);
  text_member("code", response.code);
  text_member("message", response.message);
  // Written whenever it is set, including when its value is false.
  if (response.configured) {
    writer.key("configured");
    writer.boolean(*response.configured);
  }
  text_member("printerName", response.printerName);
  writer.end_object();
  return out;
}

}  // namespace quorvane
