#include "platform/printer_queries.h"

namespace quorvane::platform {
namespace {

// The query program is the system's own here: it is run exactly as the caller built it.
class WindowsPrinterQueries final : public PrinterQueries {
 public:
  std::expected<ProcessOutput, std::string> run(const PrinterQuery& query) const override {
    return run_process(query.program, query.arguments);
  }
};

}  // namespace

std::unique_ptr<PrinterQueries> system_printer_queries() {
  return std::make_unique<WindowsPrinterQueries>();
}

}  // namespace quorvane::platform
