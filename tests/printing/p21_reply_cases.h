#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "printing/p21_job.h"
#include "printing/p21_status.h"
#include "settings/app_settings.h"
#include "support/p21_replies.h"

// The print exchange with a simulated P21 on COM5, one row per way it can end. The Linux and the
// Windows serial layers both run every row, so the same bytes must cross either line.

namespace quorvane::testing {

inline constexpr const char* kP21CrcText = "P21 状态校验失败，未确认设备响应；请检查所选蓝牙串口。";
inline constexpr const char* kP21RollText = "P21 检测到的纸卷不是 40×14 mm 间隙标签，请更换匹配纸卷。";
inline constexpr const char* kP21SentOnCom5 = "P21 Bluetooth COM5; job sent, check physical paper output";
inline constexpr const char* kP21TimedOutText =
    "P21 未返回完整状态：Operation timed out。检查蓝牙连接、纸卷、盖子及传出 COM 端口。";
inline constexpr std::size_t kP21QueryAndJob = 5 + kP21JobSize;

struct P21ReplyCase {
  const char* description;
  std::vector<P21Reply> replies;  // for the first status queries, in order
  P21Reply default_reply;         // for every later one
  bool printed;                   // the result is the spool reference rather than a failure
  std::string result;             // the spool reference or the failure text
  std::size_t bytes_written;      // the first this many of the status query and the job
  std::size_t bytes_answered;     // what the printer sent back
  bool times_out;                 // the result came after the 5 s time-out
};

inline std::vector<P21ReplyCase> p21_reply_cases() {
  const P21Reply ready = ready_p21_reply();
  return {
      {"a ready printer answering both times", {}, ready, true, kP21SentOnCom5, kP21QueryAndJob, 32,
       false},
      {"silence after the query", {}, std::nullopt, false, kP21TimedOutText, 5, 0, true},
      {"silence after the job", {ready}, std::nullopt, false, kP21TimedOutText, kP21QueryAndJob, 16,
       true},
      {"the answer to the job's own query is checked too", {ready, make_p21_reply(32)}, ready, false,
       "P21 is busy; wait a moment and try again", kP21QueryAndJob, 32, false},
      {"a wrong CRC, whatever the status says", {with_bad_crc(make_p21_reply(1))}, ready, false,
       kP21CrcText, 5, 16, false},
      {"a wrong CRC on a ready reply", {with_bad_crc(ready_p21_reply())}, ready, false, kP21CrcText, 5,
       16, false},
      {"lid open", {make_p21_reply(1)}, ready, false, "P21 reports that its lid is open", 5, 16, false},
      {"no roll", {make_p21_reply(4)}, ready, false, "P21 reports that no label roll is loaded", 5, 16,
       false},
      {"busy", {make_p21_reply(32)}, ready, false, "P21 is busy; wait a moment and try again", 5, 16,
       false},
      {"unknown status 2", {make_p21_reply(2)}, ready, false, "P21 returned unknown status 2", 5, 16,
       false},
      {"unknown status 255", {make_p21_reply(255)}, ready, false, "P21 returned unknown status 255", 5,
       16, false},
      // XOFF, XON, CR and LF in a reply: a line that ate or turned one would misread the rest.
      {"control bytes in a reply arrive unchanged", {make_p21_reply(0x13, 0x11, 0x0D, 0x0A)}, ready,
       false, "P21 returned unknown status 19", 5, 16, false},
      {"the status comes before the roll", {make_p21_reply(1, 0, 50, 30)}, ready, false,
       "P21 reports that its lid is open", 5, 16, false},
      {"not a gap roll", {make_p21_reply(0, 0)}, ready, false, kP21RollText, 5, 16, false},
      {"a 50 mm roll", {make_p21_reply(0, 1, 50, 14)}, ready, false, kP21RollText, 5, 16, false},
      {"a 12 mm roll", {make_p21_reply(0, 1, 40, 12)}, ready, false, kP21RollText, 5, 16, false},
  };
}

// The settings of the one label size the P21 takes, printing on COM5.
inline AppSettings p21_settings() {
  AppSettings settings;
  settings.printerName = "p21:COM5";
  settings.paperWidthIn = 1.5748031F;
  settings.paperHeightIn = 0.55118114F;
  settings.dpi = 203;
  return settings;
}

// What the printer should have received in a row: the first `count` bytes of the status query
// followed by the job.
inline std::vector<std::uint8_t> p21_bytes_sent(std::span<const std::uint8_t> job, std::size_t count) {
  std::vector<std::uint8_t> all(kP21StatusQuery.begin(), kP21StatusQuery.end());
  all.insert(all.end(), job.begin(), job.end());
  all.resize(count);
  return all;
}

}  // namespace quorvane::testing
