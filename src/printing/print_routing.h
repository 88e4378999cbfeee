#pragma once

#include <expected>
#include <filesystem>
#include <string>

#include "printing/print_error.h"
#include "printing/print_platform.h"
#include "settings/app_settings.h"

namespace quorvane {

// Prints a rendered label file on the printer the settings name: a name that begins with the
// bytes "p21:" goes to the NELKO P21 at the port after them, any other name to the system
// spooler. Returns the spool reference; a missing printer name is NotConfigured, and every
// failure of either path is Submission with that path's text. The file is neither changed nor
// removed.
[[nodiscard]] std::expected<std::string, PrintError> route_print_job(
    const std::filesystem::path& label_file, const AppSettings& settings,
    const PrintPlatform& platform);

// Tells the path that route_print_job will take for these settings that a print is coming, so
// that it can get ready while the label is drawn. Changes nothing a print then reports.
void prepare_print_route(const AppSettings& settings, const PrintPlatform& platform);

}  // namespace quorvane
