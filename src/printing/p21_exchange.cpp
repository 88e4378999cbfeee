/*
 * Sends a finished job to a P21 over a paired serial port. send_p21_job checks the name, confirms
 * it among the paired ports, opens the port through the platform and purges stale input. It then
 * hands the port to run_p21_exchange, which alternates writes and status reads. Every failure
 * becomes text for the user.
 */
#include "printing/p21_exchange.h"

#include <algorithm>
#include <chrono>
#include <string>

#include "printing/com_port.h"
#include "printing/p21_status.h"
#include "printing/paired_p21.h"

// Operating-system independent: the port and the paired-port query come from the platform.

namespace quorvane {
namespace {

constexpr std::string_view kPortNotFound =
    "找不到所选 P21 蓝牙串口。请先在 Windows 配对 P21，并选择它的传出 COM 端口，然后刷新打印机列表。";

}  // namespace

std::expected<std::string, std::string> send_p21_job(std::string_view port_name,
                                                     std::span<const std::uint8_t> job,
                                                     const PrintPlatform& platform) {
  // A name that is not a COM port fails with the same text as an unpaired one, before the paired
  // list is asked for.
  if (!com_port_number(port_name)) return std::unexpected(std::string(kPortNotFound));
  // The list is asked for on every send, so a port unpaired since the list was shown is refused.
  std::vector<PairedP21> paired = list_paired_p21(platform.queries);
  if (std::none_of(paired.begin(), paired.end(),
                   [&](const PairedP21& port) { return port.address == port_name; })) {
    return std::unexpected(std::string(kPortNotFound));
  }

  // 115200 baud, 8N1, no flow control; reads wait 5 s for their first byte, writes 5 s for room.
  auto port = platform.serial_ports.open(port_name,
                                         platform::SerialSettings{115200, std::chrono::seconds(5)});
  if (!port) {
    return std::unexpected("无法连接 P21 蓝牙串口 " + std::string(port_name) + "：" + port.error() +
                           "。请确认打印机开机、已断开手机 App，并选择 P21 的传出端口。");
  }
  // Leftover bytes would otherwise be read as the answer to the status query.
  if (auto purged = (*port)->purge_input(); !purged) {
    return std::unexpected("无法准备 P21 连接：" + purged.error());
  }
  if (auto exchanged = run_p21_exchange(**port, job); !exchanged) {
    return std::unexpected(exchanged.error());
  }
  return "P21 Bluetooth " + std::string(port_name) + "; job sent, check physical paper output";
}

std::expected<void, std::string> run_p21_exchange(platform::SerialPort& port,
                                                  std::span<const std::uint8_t> job) {
  if (auto written = port.write_all(kP21StatusQuery); !written) {
    return std::unexpected("P21 状态查询失败：" + written.error());
  }
  if (auto status = read_p21_status(port); !status) return status;
  // The job starts with its own status query, so the final read answers it.
  if (auto written = port.write_all(job); !written) {
    return std::unexpected("P21 标签发送失败：" + written.error() +
                           "。请检查是否已经出纸后再决定手动补打。");
  }
  return read_p21_status(port);
}

}  // namespace quorvane
