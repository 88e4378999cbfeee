#pragma once

#include <memory>

#include "platform/printer_queries.h"
#include "platform/spooler.h"

namespace quorvane::platform {

// The Win32 spooler.
[[nodiscard]] std::unique_ptr<Spooler> system_spooler();

// The printer queries run by the PowerShell of the system folder.
[[nodiscard]] std::unique_ptr<PrinterQueries> system_printer_queries();

}  // namespace quorvane::platform
