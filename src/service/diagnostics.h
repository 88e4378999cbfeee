#pragma once

#include <expected>
#include <string>
#include <vector>

#include "json/value.h"
#include "store/job_journal.h"
#include "store/store_location.h"

namespace quorvane {

// Writes "diagnostics-%Y%m%d-%H%M%S.json" into the data folder of `location`: a pretty summary of the setup
// (no logo, no printer name) and the 50 newest jobs. Returns the file's full path, or the failing
// layer's text. Takes no lock.
[[nodiscard]] std::expected<std::string, std::string> export_diagnostics(const StoreLocation& location);

// The exported form of each job, in the same order.
[[nodiscard]] json::Value::Array jobs_to_json(std::vector<PrintJobRecord> jobs);

}  // namespace quorvane
