/*
 * Runs printer queries through a shell program, hidden and bounded in time. The shell's path is
 * resolved before construction and kept as given; a failure to resolve it is stored and then
 * reported as text on every run.
 */
#include "platform/windows/system_print_services.h"

#include <utility>

#include "base/os_error.h"
#include "platform/windows/child_process.h"
#include "platform/windows/shell_printer_queries.h"
#include "platform/windows/system_folder.h"

namespace quorvane::platform {
namespace {

class ShellPrinterQueries final : public PrinterQueries {
 public:
  ShellPrinterQueries(std::expected<std::filesystem::path, DWORD> shell, std::chrono::milliseconds bound)
      : shell_(std::move(shell)), bound_(bound) {}

  // The query's arguments go to the shell unchanged. A run still going past bound_ fails with
  // ERROR_TIMEOUT, which is turned into text like every other code.
  std::expected<ProcessOutput, std::string> run(const PrinterQuery& query) const override {
    if (!shell_) return std::unexpected(os_error_text(static_cast<int>(shell_.error())));
    auto output = run_hidden_process(*shell_, query.arguments, bound_);
    if (!output) return std::unexpected(os_error_text(static_cast<int>(output.error())));
    return std::move(*output);
  }

 private:
  std::expected<std::filesystem::path, DWORD> shell_;
  std::chrono::milliseconds bound_;
};

}  // namespace

std::unique_ptr<PrinterQueries> shell_printer_queries(std::expected<std::filesystem::path, DWORD> shell,
                                                      std::chrono::milliseconds bound) {
  return std::make_unique<ShellPrinterQueries>(std::move(shell), bound);
}

std::unique_ptr<PrinterQueries> system_printer_queries() {
  // The shell named by kPowerShellInSystemFolder, resolved in the system folder, with
  // kPrinterQueryBound as its time bound.
  return shell_printer_queries(system_folder_path(kPowerShellInSystemFolder), kPrinterQueryBound);
}

}  // namespace quorvane::platform
