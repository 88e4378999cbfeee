#include "platform/serial_port.h"

#include <windows.h>

#include "base/os_error.h"

namespace quorvane::platform {
namespace {

// The COM port driver comes with the next part of the Windows build; until then every open
// reports that the call is not supported.
class UnsupportedSerialPorts final : public SerialPorts {
 public:
  std::expected<std::unique_ptr<SerialPort>, std::string> open(std::string_view,
                                                               const SerialSettings&) const override {
    return std::unexpected(os_error_text(ERROR_CALL_NOT_IMPLEMENTED));
  }
};

}  // namespace

std::unique_ptr<SerialPorts> system_serial_ports() {
  return std::make_unique<UnsupportedSerialPorts>();
}

}  // namespace quorvane::platform
