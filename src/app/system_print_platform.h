#pragma once

#include "printing/print_platform.h"

namespace quorvane {

// The machine's spooler, printer queries and serial ports as the program reaches them. Making
// one starts nothing: the print server, where it is a module, is loaded by the first call that
// needs it.
class SystemPrintPlatform : public OwnedPrintPlatform {
 public:
  SystemPrintPlatform();
};

}  // namespace quorvane
