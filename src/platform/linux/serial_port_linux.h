#pragma once

#include <filesystem>
#include <memory>

#include "platform/serial_port.h"

namespace quorvane::platform {

// Serial ports as RFCOMM devices: COM<n> is `device_folder`/rfcomm<n-1>. A name that is not
// "COM" and digits, or COM0, names no device.
[[nodiscard]] std::unique_ptr<SerialPorts> rfcomm_serial_ports(std::filesystem::path device_folder);

}  // namespace quorvane::platform
