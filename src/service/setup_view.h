#pragma once

#include <expected>
#include <string>
#include <vector>

#include "json/value.h"
#include "platform/printer_queries.h"
#include "printing/printer_entry.h"
#include "settings/app_settings.h"
#include "store/job_journal.h"
#include "store/store_location.h"

namespace quorvane {

// Everything a setup screen shows, built afresh for one answer.
struct AppState {
  AppSettings settings;
  std::vector<PrinterEntry> printers;
  std::vector<PrintJobRecord> recentJobs;
};

// Opens a store of its own at `location` and reads the settings, the printer list and the ten newest jobs, in
// that order; the first failure is returned as its display text. Takes no lock.
[[nodiscard]] std::expected<AppState, std::string> load_app_state(
    const StoreLocation& location, const platform::PrinterQueries& queries);

// The native form: a generic object, written with its keys in byte order at every level.
[[nodiscard]] json::Value app_state_to_value(const AppState& state);

// The page form: compact, members in declaration order.
[[nodiscard]] std::string serialize_app_state(const AppState& state);

}  // namespace quorvane
