#pragma once

// For tests that print on CUPS in their own process; they link quorvane_print_server.
#include <filesystem>
#include <memory>

#include "platform/linux/cups_spooler_linux.h"
#include "platform/linux/printer_queries_linux.h"
#include "platform/linux/serial_port_linux.h"
#include "printing/print_platform.h"

namespace quorvane::testing {

// The printer queries with the system printers from CUPS, in this process and with CUPS's own
// wait, and the paired ports from the RFCOMM devices in `device_folder`.
inline std::unique_ptr<platform::PrinterQueries> cups_printer_queries(
    const std::filesystem::path& device_folder) {
  return platform::linux_printer_queries(
      [] { return platform::cups_printer_query(platform::kCupsAnswerTimeout); }, device_folder);
}

// The spooler on CUPS in this process, those queries and the serial ports in `device_folder`.
inline OwnedPrintPlatform cups_print_platform(const std::filesystem::path& device_folder) {
  return OwnedPrintPlatform(platform::cups_spooler(platform::kCupsAnswerTimeout),
                            cups_printer_queries(device_folder),
                            platform::rfcomm_serial_ports(device_folder));
}

}  // namespace quorvane::testing
