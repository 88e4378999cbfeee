#include <utility>

#include "platform/linux/printer_queries_linux.h"

namespace quorvane::platform {
namespace {

// The invocation's program and script are meant for the Windows shell; here the same questions
// are answered by the system printer listing given and the RFCOMM devices.
class LinuxPrinterQueries final : public PrinterQueries {
 public:
  LinuxPrinterQueries(SystemPrinterListing list_system_printers,
                      std::filesystem::path device_folder)
      : list_system_printers_(std::move(list_system_printers)),
        device_folder_(std::move(device_folder)) {}

  std::expected<ProcessOutput, std::string> run(const PrinterQuery& query) const override {
    switch (query.kind) {
      case PrinterQueryKind::SystemPrinters:
        return list_system_printers_();
      case PrinterQueryKind::PairedSerialPorts:
        return rfcomm_port_query(device_folder_);
    }
    return std::unexpected("unknown printer query");
  }

 private:
  SystemPrinterListing list_system_printers_;
  std::filesystem::path device_folder_;
};

}  // namespace

std::unique_ptr<PrinterQueries> linux_printer_queries(SystemPrinterListing list_system_printers,
                                                      std::filesystem::path device_folder) {
  return std::make_unique<LinuxPrinterQueries>(std::move(list_system_printers),
                                               std::move(device_folder));
}

}  // namespace quorvane::platform
