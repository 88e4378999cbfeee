/*
 * Computes the CRC bit by bit without a table. Each byte is folded into the low end and shifted
 * out eight times, and 0xA001 is folded in whenever a set bit leaves.
 */
#include "printing/crc16_modbus.h"

namespace quorvane {

std::uint16_t crc16_modbus(std::span<const std::uint8_t> bytes) {
  std::uint16_t crc = 0xFFFF;
  for (std::uint8_t byte : bytes) {
    crc ^= byte;
    for (int bit = 0; bit < 8; ++bit) {
      crc = (crc & 1U) != 0 ? static_cast<std::uint16_t>((crc >> 1) ^ 0xA001U)
                            : static_cast<std::uint16_t>(crc >> 1);
    }
  }
  return crc;
}

}  // namespace quorvane
