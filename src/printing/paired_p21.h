#pragma once

#include <string>
#include <vector>

#include "platform/printer_queries.h"

namespace quorvane {

// One paired Bluetooth serial port on which a NELKO P21 may be reached.
struct PairedP21 {
  std::string name;     // the device name, with the port in parentheses: "… (COM5)"
  std::string address;  // the COM port name, "COM5"

  bool operator==(const PairedP21&) const = default;
};

// The query for the paired Bluetooth serial ports, as the shell runs it.
[[nodiscard]] platform::PrinterQuery paired_port_query();

// The paired ports of the moment whose address is a valid COM port name, in the query's order.
// Any failure of the query gives an empty list, never an error.
[[nodiscard]] std::vector<PairedP21> list_paired_p21(const platform::PrinterQueries& queries);

// Keeps, in order, the entries whose address has a com_port_number.
[[nodiscard]] std::vector<PairedP21> keep_valid_com_ports(std::vector<PairedP21> ports);

}  // namespace quorvane
