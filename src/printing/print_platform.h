#pragma once

#include <memory>
#include <utility>

#include "platform/printer_queries.h"
#include "platform/serial_port.h"
#include "platform/spooler.h"

namespace quorvane {

// The operating-system services that printing uses, lent by whoever put the program (or the
// test) together.
struct PrintPlatform {
  platform::Spooler& spooler;
  const platform::PrinterQueries& queries;
  const platform::SerialPorts& serial_ports;
};

// A spooler, printer queries and serial ports held together, lent as a PrintPlatform for as long
// as this object lives.
class OwnedPrintPlatform {
 public:
  OwnedPrintPlatform(std::unique_ptr<platform::Spooler> spooler,
                     std::unique_ptr<platform::PrinterQueries> queries,
                     std::unique_ptr<platform::SerialPorts> serial_ports)
      : spooler_(std::move(spooler)),
        queries_(std::move(queries)),
        serial_ports_(std::move(serial_ports)) {}

  [[nodiscard]] PrintPlatform get() const { return {*spooler_, *queries_, *serial_ports_}; }

 private:
  std::unique_ptr<platform::Spooler> spooler_;
  std::unique_ptr<platform::PrinterQueries> queries_;
  std::unique_ptr<platform::SerialPorts> serial_ports_;
};

}  // namespace quorvane
