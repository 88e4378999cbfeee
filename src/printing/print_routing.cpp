/*
 * Chooses between the P21 serial path and the system spooler by the stored printer name, and wraps
 * either path's failure text as a Submission error.
 */
#include "printing/print_routing.h"

#include "printing/p21_job.h"
#include "printing/spooler_print.h"

namespace quorvane {
namespace {

// A byte comparison: "P21:COM5" is a system printer's name.
bool names_p21(const std::string& printer_name) { return printer_name.starts_with("p21:"); }

}  // namespace

std::expected<std::string, PrintError> route_print_job(const std::filesystem::path& label_file,
                                                       const AppSettings& settings,
                                                       const PrintPlatform& platform) {
  if (!settings.printerName) return std::unexpected(PrintError::not_configured());
  const std::string& name = *settings.printerName;
  // substr(4) drops the "p21:" prefix, so "p21:COM5" reaches the P21 as port "COM5".
  auto printed = names_p21(name)
                     ? print_p21_label(label_file, std::string_view(name).substr(4), settings,
                                       platform)
                     : print_spooler_label(label_file, name, settings.paperWidthIn,
                                           settings.paperHeightIn, platform.spooler);
  // The failure text moves into the error unchanged, so each path's own message reaches the user.
  if (!printed) return std::unexpected(PrintError::submission(std::move(printed.error())));
  return std::move(*printed);
}

void prepare_print_route(const AppSettings& settings, const PrintPlatform& platform) {
  // Only the spooler path is prepared; a P21 name or a missing name does nothing here.
  if (settings.printerName && !names_p21(*settings.printerName)) platform.spooler.prepare();
}

}  // namespace quorvane
