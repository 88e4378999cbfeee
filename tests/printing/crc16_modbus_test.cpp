#include "printing/crc16_modbus.h"

#include <gtest/gtest.h>

#include <string_view>
#include <vector>

namespace quorvane {
namespace {

TEST(Crc16ModbusTest, MatchesTheStandardCheckValueAndAReadyReply) {
  std::string_view digits = "123456789";
  EXPECT_EQ(crc16_modbus(std::span(reinterpret_cast<const std::uint8_t*>(digits.data()), digits.size())),
            0x4B37);
  // A ready printer with a 40 x 14 mm gap roll; the printer sends the CRC as 0D BA.
  const std::vector<std::uint8_t> reply = {0, 0, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0x28, 0, 0x0E};
  EXPECT_EQ(crc16_modbus(reply), 0x0DBA);
  EXPECT_EQ(crc16_modbus({}), 0xFFFF);
}

}  // namespace
}  // namespace quorvane
