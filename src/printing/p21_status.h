#pragma once

#include <array>
#include <cstdint>
#include <expected>
#include <optional>
#include <string>

#include "platform/serial_port.h"

namespace quorvane {

// The printer's 16-byte answer to a status query: byte 0 the status, 7 the roll type, 11 and 13
// the loaded label's size in millimetres, 14 and 15 the CRC-16/MODBUS of bytes 0 to 13, high
// byte first.
using P21StatusReply = std::array<std::uint8_t, 16>;

// The status query: ESC "!o" CR LF.
inline constexpr std::array<std::uint8_t, 5> kP21StatusQuery = {0x1B, 0x21, 0x6F, 0x0D, 0x0A};

// Nothing for a ready printer (0), otherwise the status text.
[[nodiscard]] std::optional<std::string> p21_status_message(std::uint8_t status);

// Reads one reply and checks, in this order, that all 16 bytes came, the CRC, the status and the
// loaded roll (40 x 14 mm gap labels). Returns the first failure's text.
[[nodiscard]] std::expected<void, std::string> read_p21_status(platform::SerialPort& port);

}  // namespace quorvane
