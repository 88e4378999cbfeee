/*
 * Turns the printer's 16-byte status reply into success or a failure text, so a print goes ahead
 * only when the reply is complete, intact, reports a ready printer and a matching roll.
 */
#include "printing/p21_status.h"

#include <span>

#include "printing/crc16_modbus.h"

namespace quorvane {

std::optional<std::string> p21_status_message(std::uint8_t status) {
  switch (status) {
    case 0: return std::nullopt;
    case 1: return "P21 reports that its lid is open";
    case 4: return "P21 reports that no label roll is loaded";
    case 32: return "P21 is busy; wait a moment and try again";
    default: return "P21 returned unknown status " + std::to_string(status);
  }
}

std::expected<void, std::string> read_p21_status(platform::SerialPort& port) {
  P21StatusReply reply{};
  if (auto read = port.read_exact(reply); !read) {
    return std::unexpected("P21 未返回完整状态：" + read.error() +
                           "。检查蓝牙连接、纸卷、盖子及传出 COM 端口。");
  }
  // The CRC covers bytes 0 to 13 and is compared with byte 14 as the high byte and byte 15 as the
  // low; bytes 0x12, 0x34 must match a computed 0x1234.
  std::uint16_t crc = crc16_modbus(std::span(reply).first(14));
  if (crc != (static_cast<std::uint16_t>(reply[14]) << 8 | reply[15])) {
    return std::unexpected("P21 状态校验失败，未确认设备响应；请检查所选蓝牙串口。");
  }
  // A nonzero status is reported before the roll is checked, so a busy printer (32) gets the busy
  // text even if its roll bytes would not match.
  if (auto message = p21_status_message(reply[0])) return std::unexpected(std::move(*message));
  // All three must hold: width 40, height 14 and roll type 1; any one mismatch gives the roll
  // text.
  if (reply[11] != 40 || reply[13] != 14 || reply[7] != 1) {
    return std::unexpected("P21 检测到的纸卷不是 40×14 mm 间隙标签，请更换匹配纸卷。");
  }
  return {};
}

}  // namespace quorvane
