#include "printing/com_port.h"

namespace quorvane {

std::optional<std::uint16_t> com_port_number(std::string_view name) {
  if (name.size() < 4 || !name.starts_with("COM")) return std::nullopt;
  std::uint32_t value = 0;
  for (char c : name.substr(3)) {
    if (c < '0' || c > '9') return std::nullopt;
    value = value * 10 + static_cast<std::uint32_t>(c - '0');
    // Leading zeros keep the value small, so only a real overflow stops here.
    if (value > 65535) return std::nullopt;
  }
  if (value == 0) return std::nullopt;
  return static_cast<std::uint16_t>(value);
}

}  // namespace quorvane
