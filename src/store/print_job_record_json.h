#pragma once

#include "json/value.h"
#include "json/value_builder.h"
#include "json/writer.h"
#include "store/job_journal.h"

namespace quorvane {

// The nine members in declaration order, absent texts as null, into a json::Writer (the page
// form) or a json::ValueBuilder.
template <class Sink>
void serialize_print_job_record(Sink& sink, const PrintJobRecord& record);

// The value form: the same members as a generic object (written with its keys in byte order).
[[nodiscard]] json::Value print_job_record_to_value(const PrintJobRecord& record);

}  // namespace quorvane
