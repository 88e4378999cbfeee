#include "store/print_job_record_json.h"

namespace quorvane {

void serialize_print_job_record(json::Writer& writer, const PrintJobRecord& record) {
  writer.begin_object();
  writer.key("jobId");
  writer.string(record.jobId);
  writer.key("sourceJobId");
  writer.string(record.sourceJobId);
  writer.key("code");
  writer.string(record.code);
  writer.key("payloadJson");
  writer.string(record.payloadJson);
  writer.key("status");
  writer.string(record.status);
  writer.key("createdAt");
  writer.string(record.createdAt);
  writer.key("updatedAt");
  writer.string(record.updatedAt);
  writer.key("error");
  writer.optional_string(record.error);
  writer.key("spoolReference");
  writer.optional_string(record.spoolReference);
  writer.end_object();
}

json::Value print_job_record_to_value(const PrintJobRecord& record) {
  json::Value::Object object;
  object.emplace("jobId", json::Value::string(record.jobId));
  object.emplace("sourceJobId", json::Value::string(record.sourceJobId));
  object.emplace("code", json::Value::string(record.code));
  object.emplace("payloadJson", json::Value::string(record.payloadJson));
  object.emplace("status", json::Value::string(record.status));
  object.emplace("createdAt", json::Value::string(record.createdAt));
  object.emplace("updatedAt", json::Value::string(record.updatedAt));
  object.emplace("error", json::Value::optional_string(record.error));
  object.emplace("spoolReference", json::Value::optional_string(record.spoolReference));
  return json::Value::object(std::move(object));
}

}  // namespace quorvane
