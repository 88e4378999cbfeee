#include "app/system_print_platform.h"

#include "platform/linux/print_server_client.h"
#include "platform/linux/printer_queries_linux.h"

namespace quorvane {

// CUPS and the libraries it brings stay out of the program until it lists printers or prints.
SystemPrintPlatform::SystemPrintPlatform()
    : OwnedPrintPlatform(
          platform::print_server_module_spooler(),
          platform::linux_printer_queries(platform::print_server_module_printer_query, "/dev"),
          platform::system_serial_ports()) {}

}  // namespace quorvane
