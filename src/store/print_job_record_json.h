#pragma once

#include "json/value.h"
#include "json/writer.h"
#include "store/job_journal.h"

namespace quorvane {

// The page form: the nine members in declaration order, absent texts as null.
void serialize_print_job_record(json::Writer& writer, const PrintJobRecord& record);

// The value form: the same members as a generic object (written with its keys in byte order).
[[nodiscard]] json::Value print_job_record_to_value(const PrintJobRecord& record);

}  // namespace quorvane
