#include "printing/printer_name.h"

#include <algorithm>

namespace quorvane {

// Every one of these characters is a single byte in UTF-8, and no byte of a longer sequence is
// one of them, so the bytes can be looked at as they are.
bool is_reachable_printer_name(std::string_view name) {
  return std::none_of(name.begin(), name.end(), [](char c) {
    const auto byte = static_cast<unsigned char>(c);
    return byte < 0x20 || byte == 0x7F;
  });
}

}  // namespace quorvane
