#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

namespace quorvane {

// The number of a COM port name: "COM" (upper case) followed by one or more ASCII digits whose
// decimal value is 1 to 65535, leading zeros allowed; none for any other text.
[[nodiscard]] std::optional<std::uint16_t> com_port_number(std::string_view name);

}  // namespace quorvane
