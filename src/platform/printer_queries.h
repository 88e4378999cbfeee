#pragma once

#include <expected>
#include <memory>
#include <string>
#include <vector>

#include "platform/process_output.h"

namespace quorvane::platform {

// Which of the two system queries an invocation is.
enum class PrinterQueryKind {
  SystemPrinters,     // every printer's Name and Default
  PairedSerialPorts,  // every paired Bluetooth serial port's name and address
};

// A query as the caller built it: the program and its arguments, and what it asks for.
struct PrinterQuery {
  PrinterQueryKind kind = PrinterQueryKind::SystemPrinters;
  std::string program;
  std::vector<std::string> arguments;
};

// Answers printer queries. Whatever the machine, the answer has the shape of the query
// program's own: its exit code, its standard output as the query script prints it, and its
// standard error. A failure means that no answer could be obtained at all (the program could not
// be started), with the system's error text.
class PrinterQueries {
 public:
  virtual ~PrinterQueries() = default;
  [[nodiscard]] virtual std::expected<ProcessOutput, std::string> run(
      const PrinterQuery& query) const = 0;
};

}  // namespace quorvane::platform
