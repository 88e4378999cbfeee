/*
 * Builds 16-byte P21 status replies for tests, with the caller's fields at fixed offsets and every
 * other byte zero; the last two bytes carry a CRC-16/MODBUS over the first 14, and with_bad_crc
 * spoils it.
 */
#include "support/p21_replies.h"

namespace quorvane::testing {
namespace {

// Computed here rather than taken from the program, so that a fault in the program's CRC shows.
std::uint16_t crc16_modbus(const std::uint8_t* data, std::size_t size) {
  // The start value 0xFFFF and the reflected polynomial 0xA001 make the MODBUS variant; an empty
  // input returns 0xFFFF unchanged.
  std::uint16_t crc = 0xFFFF;
  for (std::size_t i = 0; i < size; ++i) {
    crc ^= data[i];
    for (int bit = 0; bit < 8; ++bit) {
      crc = (crc & 1) != 0 ? static_cast<std::uint16_t>((crc >> 1) ^ 0xA001)
                           : static_cast<std::uint16_t>(crc >> 1);
    }
  }
  return crc;
}

}  // namespace

P21ReplyBytes make_p21_reply(std::uint8_t status, std::uint8_t roll_type, std::uint8_t width_mm,
                             std::uint8_t height_mm) {
  P21ReplyBytes reply{};
  reply[0] = status;
  reply[7] = roll_type;
  reply[11] = width_mm;
  reply[13] = height_mm;
  // Only bytes 0 to 13 are covered, and the CRC is stored high byte first in bytes 14 and 15.
  std::uint16_t crc = crc16_modbus(reply.data(), 14);
  reply[14] = static_cast<std::uint8_t>(crc >> 8);
  reply[15] = static_cast<std::uint8_t>(crc & 0xFF);
  return reply;
}

P21ReplyBytes with_bad_crc(P21ReplyBytes reply) {
  // XOR with a nonzero constant always changes byte 15 while bytes 0 to 13 stay the same, so the
  // stored CRC can no longer match.
  reply[15] ^= 0x5A;
  return reply;
}

}  // namespace quorvane::testing
