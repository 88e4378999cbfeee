#pragma once

#include <memory>

#include "platform/printer_queries.h"
#include "platform/serial_port.h"
#include "platform/spooler.h"

namespace quorvane {

// The operating-system services that printing uses. Callers normally take the machine's own
// from SystemPrintPlatform; tests hand in their own.
struct PrintPlatform {
  platform::Spooler& spooler;
  const platform::PrinterQueries& queries;
  const platform::SerialPorts& serial_ports;
};

// The machine's spooler, printer queries and serial ports, for as long as this object lives.
class SystemPrintPlatform {
 public:
  SystemPrintPlatform()
      : spooler_(platform::system_spooler()),
        queries_(platform::system_printer_queries()),
        serial_ports_(platform::system_serial_ports()) {}

  [[nodiscard]] PrintPlatform get() const { return {*spooler_, *queries_, *serial_ports_}; }

 private:
  std::unique_ptr<platform::Spooler> spooler_;
  std::unique_ptr<platform::PrinterQueries> queries_;
  std::unique_ptr<platform::SerialPorts> serial_ports_;
};

}  // namespace quorvane
