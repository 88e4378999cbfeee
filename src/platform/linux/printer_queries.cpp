#include <utility>

#include "platform/linux/printer_queries_linux.h"

namespace quorvane::platform {
namespace {

// The invocation's program and script are meant for the Windows shell; here the same questions
// are answered from CUPS and the RFCOMM devices.
class LinuxPrinterQueries final : public PrinterQueries {
 public:
  explicit LinuxPrinterQueries(std::filesystem::path device_folder)
      : device_folder_(std::move(device_folder)) {}

  std::expected<ProcessOutput, std::string> run(const PrinterQuery& query) const override {
    switch (query.kind) {
      case PrinterQueryKind::SystemPrinters:
        return cups_printer_query();
      case PrinterQueryKind::PairedSerialPorts:
        return rfcomm_port_query(device_folder_);
    }
    return std::unexpected("unknown printer query");
  }

 private:
  std::filesystem::path device_folder_;
};

}  // namespace

std::unique_ptr<PrinterQueries> linux_printer_queries(std::filesystem::path device_folder) {
  return std::make_unique<LinuxPrinterQueries>(std::move(device_folder));
}

std::unique_ptr<PrinterQueries> system_printer_queries() { return linux_printer_queries("/dev"); }

}  // namespace quorvane::platform
