#pragma once

#include <windows.h>

#include <chrono>
#include <expected>
#include <filesystem>
#include <memory>

#include "platform/printer_queries.h"

namespace quorvane::platform {

// How long one query may take before the shell and everything it started are ended: the same
// generous bound as a print server's answer, far beyond a slow start of the shell.
inline constexpr std::chrono::milliseconds kPrinterQueryBound{60'000};

// Queries answered by the shell at `shell` (or, when it could not be located, failing with that
// error's text), started with each query's arguments; the query's own program name stands for
// that shell. A query still running after `bound` fails with the time-out's text.
[[nodiscard]] std::unique_ptr<PrinterQueries> shell_printer_queries(
    std::expected<std::filesystem::path, DWORD> shell, std::chrono::milliseconds bound);

}  // namespace quorvane::platform
