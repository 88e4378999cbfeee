/*
 * Builds the Windows print platform from the system spooler, the printer queries and the serial
 * ports.
 */
#include "app/system_print_platform.h"

#include "platform/windows/system_print_services.h"

namespace quorvane {

SystemPrintPlatform::SystemPrintPlatform()
    : OwnedPrintPlatform(platform::system_spooler(), platform::system_printer_queries(),
                         platform::system_serial_ports()) {}

}  // namespace quorvane
