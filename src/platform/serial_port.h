#pragma once

#include <chrono>
#include <cstdint>
#include <expected>
#include <memory>
#include <span>
#include <string>
#include <string_view>

namespace quorvane::platform {

// Line settings: the given speed with 8 data bits, no parity, one stop bit and no flow control;
// the modem lines are left as they are.
struct SerialSettings {
  std::uint32_t baud_rate = 115200;
  // How long a read waits for its first byte, and a write for room for any byte.
  std::chrono::milliseconds timeout{5000};
};

// The text of a read or write that ran out of time.
inline constexpr std::string_view kSerialTimedOut = "Operation timed out";

// An open serial port, held exclusively until the object is destroyed. Failures carry the
// driver's or the system's error text.
class SerialPort {
 public:
  virtual ~SerialPort() = default;

  // Hands over every byte, continuing partial writes; fails when no byte can be handed over
  // within the time-out.
  [[nodiscard]] virtual std::expected<void, std::string> write_all(
      std::span<const std::uint8_t> bytes) = 0;
  // Fills `bytes` completely; fails when no byte arrives within the time-out, or the line closes.
  [[nodiscard]] virtual std::expected<void, std::string> read_exact(std::span<std::uint8_t> bytes) = 0;
  // Discards everything received and not yet read.
  [[nodiscard]] virtual std::expected<void, std::string> purge_input() = 0;
};

// Opens serial ports by their COM port name ("COM5").
class SerialPorts {
 public:
  virtual ~SerialPorts() = default;
  // Opens the port for reading and writing, not shared with any other opener.
  [[nodiscard]] virtual std::expected<std::unique_ptr<SerialPort>, std::string> open(
      std::string_view port_name, const SerialSettings& settings) const = 0;
};

// The machine's serial ports.
[[nodiscard]] std::unique_ptr<SerialPorts> system_serial_ports();

}  // namespace quorvane::platform
