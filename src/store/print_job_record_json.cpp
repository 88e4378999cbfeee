/*
 * Writes a journal record as a JSON object through one template that serves two sinks, a
 * json::Writer for text and a json::ValueBuilder for a generic value, so both forms carry the same
 * nine keys.
 */
#include "store/print_job_record_json.h"

namespace quorvane {

template <class Sink>
void serialize_print_job_record(Sink& sink, const PrintJobRecord& record) {
  sink.begin_object();
  sink.key("jobId");
  sink.string(record.jobId);
  sink.key("sourceJobId");
  sink.string(record.sourceJobId);
  sink.key("code");
  sink.string(record.code);
  sink.key("payloadJson");
  sink.string(record.payloadJson);
  sink.key("status");
  sink.string(record.status);
  sink.key("createdAt");
  sink.string(record.createdAt);
  sink.key("updatedAt");
  sink.string(record.updatedAt);
  sink.key("error");
  sink.optional_string(record.error);
  sink.key("spoolReference");
  sink.optional_string(record.spoolReference);
  sink.end_object();
}

// The template is defined only in this file, so these explicit instantiations are the only sinks
// other files can use it with.
template void serialize_print_job_record(json::Writer&, const PrintJobRecord&);
template void serialize_print_job_record(json::ValueBuilder&, const PrintJobRecord&);

json::Value print_job_record_to_value(const PrintJobRecord& record) {
  return json::build_value(serialize_print_job_record<json::ValueBuilder>, record);
}

}  // namespace quorvane
