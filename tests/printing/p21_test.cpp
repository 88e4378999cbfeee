/*
 * Tests the NELKO P21 label path from rendered image to serial line. build_p21_job turns a gray
 * image into a 96-byte text header, a 12 × 284 byte bitmap and a PRINT trailer. print_p21_label
 * first checks the label size and the port name, then loads the file, opens the port, writes a
 * 5-byte status query, writes the job and reads a reply after each write. The fixture reaches a
 * simulator linked as COM5 through the real RFCOMM serial layer and printer queries. Other tests
 * use fake queries and a fake serial line to fail single steps and to check which bytes were
 * written.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <limits>

#include "fake_spooler.h"
#include "fakes.h"
#include "label_files.h"
#include "p21_reply_cases.h"
#include "platform/linux/serial_port_linux.h"
#include "printing/p21_exchange.h"
#include "printing/p21_job.h"
#include "printing/p21_status.h"
#include "support/linux/cups_print_platform.h"
#include "support/p21_simulator.h"
#include "support/temp_dir.h"

namespace quorvane {
namespace {

using testing::P21Simulator;
using testing::kP21QueryAndJob;
using testing::kP21SentOnCom5;
using testing::kP21TimedOutText;
using testing::p21_settings;

// The error expected both for a malformed port name and for a well-formed name that is not in the
// paired list.
constexpr const char* kPortNotFound =
    "找不到所选 P21 蓝牙串口。请先在 Windows 配对 P21，并选择它的传出 COM 端口，然后刷新打印机列表。";

// A P21 paired as COM5, reached through the real RFCOMM query and serial layer, with the
// simulator at the other end of the line.
class P21Test : public ::testing::Test {
 protected:
  // queries_ and ports_ both read the device links under devices_, which is declared before them
  // and so exists when they are built; the simulator then places its COM5 link in that same
  // directory.
  P21Test()
      : queries_(testing::cups_printer_queries(devices_.path())),
        ports_(platform::rfcomm_serial_ports(devices_.path())) {
    simulator_.link_as_com_port(devices_.path(), 5);
  }

  // Writes the image as a label file under files_ and returns its path, so each test prints from a
  // real file.
  std::filesystem::path label(const GrayImage& image) {
    return testing::write_label(files_.path(), image);
  }
  // A 320 × 112 all-white image: each shade of 255 is at or above the threshold, so the job
  // carries no dots.
  std::filesystem::path white_label() {
    return label(testing::gray_image(320, 112, [](auto, auto) { return std::uint8_t{255}; }));
  }

  // Defaults to the paired COM5 and the P21 label settings, and routes through the fixture's
  // spooler and real queries and ports.
  std::expected<std::string, std::string> print(const std::filesystem::path& file,
                                                std::string_view port = "COM5",
                                                const AppSettings& settings = p21_settings()) {
    return print_p21_label(file, port, settings, PrintPlatform{spooler_, *queries_, *ports_});
  }

  // Everything the printer received once `count` bytes are in, or all it has after a pause.
  std::vector<std::uint8_t> received(std::size_t count) {
    // Waits up to 60 seconds for `count` bytes but returns whatever has arrived, so callers assert
    // the size themselves.
    simulator_.wait_for_received(count, std::chrono::seconds(60));
    return simulator_.received();
  }

  // devices_ holds the device links the queries and ports read; files_ holds the rendered labels.
  testing::TempDir devices_;
  testing::TempDir files_;
  P21Simulator simulator_;
  testing::FakeSpooler spooler_;
  std::unique_ptr<platform::PrinterQueries> queries_;
  std::unique_ptr<platform::SerialPorts> ports_;
};

TEST_F(P21Test, AGoodPrintWritesTheQueryAndTheJobAndReadsTwoReplies) {
  // A checkerboard of 16-pixel squares, so the bitmap holds both dark and light dots.
  GrayImage image = testing::gray_image(320, 112, [](auto x, auto y) {
    return static_cast<std::uint8_t>((x / 16 + y / 16) % 2 == 0 ? 0 : 255);
  });
  auto result = print(label(image));
  ASSERT_TRUE(result.has_value()) << result.error();
  EXPECT_EQ(*result, kP21SentOnCom5);

  std::vector<std::uint8_t> bytes = received(kP21QueryAndJob);
  ASSERT_EQ(bytes.size(), kP21QueryAndJob);
  // The printer answered twice with 32 bytes in total: one status read follows the query and one
  // follows the job.
  EXPECT_EQ(simulator_.bytes_sent(), 32U);
  EXPECT_EQ(simulator_.status_queries(), 2U);

  // The wire order is the status query first, then the job bytes unchanged.
  std::vector<std::uint8_t> expected(kP21StatusQuery.begin(), kP21StatusQuery.end());
  std::vector<std::uint8_t> job = build_p21_job(image);
  expected.insert(expected.end(), job.begin(), job.end());
  EXPECT_EQ(bytes, expected);

  // The header starts after the 5-byte query and runs for 96 bytes: 5 + 22 + 17 + 15 + 12 + 5 + 20
  // for its seven lines. BITMAP gives 12 bytes per row (96 dots) and 284 rows.
  std::string text(bytes.begin() + 5, bytes.begin() + 5 + 96);
  EXPECT_EQ(text,
            "\x1B!o\r\n"
            "SIZE 14.0 mm,40.0 mm\r\n"
            "GAP 5.0 mm,0 mm\r\n"
            "DIRECTION 1,1\r\n"
            "DENSITY 15\r\n"
            "CLS\r\n"
            "BITMAP 0,0,12,284,1,");
  // The job ends with an 11-byte trailer right after the 3408 bitmap bytes.
  EXPECT_EQ(std::string(bytes.end() - 11, bytes.end()), "\r\nPRINT 1\r\n");

  auto jobs = simulator_.jobs();
  ASSERT_EQ(jobs.size(), 1U);
  // The simulator's parsed command list does not contain the leading escape line.
  EXPECT_EQ(jobs[0].commands,
            (std::vector<std::string>{"SIZE 14.0 mm,40.0 mm", "GAP 5.0 mm,0 mm", "DIRECTION 1,1",
                                      "DENSITY 15", "CLS", "BITMAP 0,0,12,284,1,", "PRINT 1"}));
  // 12 bytes per row × 284 rows = 3408.
  EXPECT_EQ(jobs[0].bitmap.size(), 3408U);
}

TEST_F(P21Test, WhiteLeavesEveryDotOffAndBlackPrintsEveryDot) {
  struct Row {
    const char* description;
    std::uint8_t shade;
    std::uint8_t bitmap_byte;
  };
  // The threshold sits between 127 and 128: shades of 128 and above give 0xFF, where every bit is
  // set and no dot prints, and shades of 127 and below give 0x00.
  const Row rows[] = {{"white", 255, 0xFF}, {"light gray 128", 128, 0xFF},
                      {"dark gray 127", 127, 0x00}, {"black", 0, 0x00}};
  for (const Row& row : rows) {
    GrayImage image = testing::gray_image(320, 112, [&](auto, auto) { return row.shade; });
    std::vector<std::uint8_t> job = build_p21_job(image);
    ASSERT_EQ(job.size(), kP21JobSize) << row.description;
    // The bitmap starts after the 96-byte header.
    std::vector<std::uint8_t> bitmap(job.begin() + 96, job.begin() + 96 + 3408);
    EXPECT_EQ(bitmap, std::vector<std::uint8_t>(3408, row.bitmap_byte)) << row.description;
  }
  // The same through the line: what the printer got.
  ASSERT_TRUE(print(label(testing::gray_image(320, 112, [](auto, auto) { return std::uint8_t{0}; })))
                  .has_value());
  // Only waits until the whole query and job have arrived, so that jobs() can be read.
  received(kP21QueryAndJob);
  auto jobs = simulator_.jobs();
  ASSERT_EQ(jobs.size(), 1U);
  EXPECT_EQ(jobs[0].bitmap, std::vector<std::uint8_t>(3408, 0x00));
}

TEST_F(P21Test, TheLabelIsTurnedAQuarterClockwise) {
  // Already 284 x 96, so resampling keeps it. Dark: a 10 x 3 block at the top left, and the
  // bottom-right pixel.
  GrayImage image = testing::gray_image(284, 96, [](auto x, auto y) {
    bool dark = (x < 10 && y < 3) || (x == 283 && y == 95);
    return static_cast<std::uint8_t>(dark ? 0 : 255);
  });
  std::vector<std::uint8_t> job = build_p21_job(image);
  // Row r of the bitmap is the 12 bytes at offset 96 + r × 12 in the job.
  auto row = [&](std::size_t r) {
    return std::vector<std::uint8_t>(job.begin() + 96 + r * 12, job.begin() + 96 + r * 12 + 12);
  };
  std::vector<std::uint8_t> white(12, 0xFF);
  // Column x, row y goes to column 95 - y, row x: the block lands at the right end of rows 0-9.
  std::vector<std::uint8_t> block_row = white;
  // The block covers x 0–9 and y 0–3, so it lands in rows 0–9 at columns 95, 94 and 93. Those are
  // the three lowest bits of byte 11, the bits for dots 88–95, so clearing them gives 11111000 =
  // 0xF8.
  block_row[11] = 0xF8;
  for (std::size_t r = 0; r < 10; ++r) EXPECT_EQ(row(r), block_row) << "row " << r;
  for (std::size_t r = 10; r < 283; ++r) EXPECT_EQ(row(r), white) << "row " << r;
  std::vector<std::uint8_t> last_row = white;
  // Pixel (283, 95) goes to column 0 of row 283. That is the top bit of byte 0, so the byte is
  // 0x7F.
  last_row[0] = 0x7F;
  EXPECT_EQ(row(283), last_row);
}

TEST_F(P21Test, OnlyThe40x14LabelAt203DpiIsAccepted) {
  struct Row {
    const char* description;
    float width;
    float height;
    std::uint32_t dpi;
    bool accepted;
  };
  const float nan = std::numeric_limits<float>::quiet_NaN();
  // 40 × 14 mm is 1.5748031 × 0.55118114 in. A width that is 0.0000031 in off is accepted, but one
  // that is 0.0011 in off is refused. A NaN in either field is refused.
  const Row rows[] = {
      {"2 x 1 in", 2.0F, 1.0F, 203, false},
      {"40 x 14 mm at 300 dpi", 1.5748031F, 0.55118114F, 300, false},
      {"rounded inches", 1.5748F, 0.5512F, 203, true},
      {"just outside the tolerance", 1.5759F, 0.55118114F, 203, false},
      {"NaN width", nan, 0.55118114F, 203, false},
      {"NaN height", 1.5748031F, nan, 203, false},
  };
  for (const Row& row : rows) {
    AppSettings settings = p21_settings();
    settings.paperWidthIn = row.width;
    settings.paperHeightIn = row.height;
    settings.dpi = row.dpi;
    testing::FakeQueries queries;
    testing::FakeSerialPorts ports;
    // Neither the file nor the port is touched before the check.
    auto result = print_p21_label(files_.path() / "not-read.png", "COM5", settings,
                                  PrintPlatform{spooler_, queries, ports});
    ASSERT_FALSE(result.has_value()) << row.description;
    if (row.accepted) {
      EXPECT_TRUE(result.error().starts_with("unable to load rendered label: ")) << row.description;
    } else {
      EXPECT_EQ(result.error(), "NELKO P21 requires the 40x14mm label size at 203 DPI")
          << row.description;
    }
    // Neither accepted nor refused settings query the paired ports or open a port.
    EXPECT_TRUE(queries.asked.empty()) << row.description;
    EXPECT_TRUE(ports.opened.empty()) << row.description;
  }
}

TEST_F(P21Test, AnUnreadableLabelFileIsReportedWithTheDecodersText) {
  auto result = print(files_.path() / "missing.png");
  ASSERT_FALSE(result.has_value());
  // The decoder's error text is kept after a fixed prefix.
  EXPECT_EQ(result.error(), "unable to load rendered label: No such file or directory (os error 2)");
  EXPECT_TRUE(simulator_.received().empty());
}

TEST_F(P21Test, PortNamesThatAreNoComPortAreRejectedBeforeTheQuery) {
  std::filesystem::path file = white_label();
  // Each name is refused: COM0, lowercase, a trailing letter, no digits, empty, a number above
  // 65535 and a leading space.
  for (const char* port : {"COM0", "com5", "COM5A", "COM", "", "COM65536", " COM5"}) {
    testing::FakeQueries queries;
    testing::FakeSerialPorts ports;
    auto result = print_p21_label(file, port, p21_settings(), PrintPlatform{spooler_, queries, ports});
    ASSERT_FALSE(result.has_value()) << port;
    EXPECT_EQ(result.error(), kPortNotFound) << port;
    // The name check happens before any paired-port query.
    EXPECT_TRUE(queries.asked.empty()) << port;
  }
}

TEST_F(P21Test, APortMustBePairedUnderExactlyThatName) {
  std::filesystem::path file = white_label();
  // Paired is COM5 only: COM6 and COM005 are valid names the paired list lacks.
  for (const char* port : {"COM6", "COM005"}) {
    auto result = print(file, port);
    ASSERT_FALSE(result.has_value()) << port;
    EXPECT_EQ(result.error(), kPortNotFound) << port;
  }
  EXPECT_TRUE(simulator_.received().empty());

  testing::FakeQueries queries;
  // Now a paired entry holds COM005 exactly, so the same name succeeds.
  queries.ports(R"~([{"name":"Serial (COM005)","address":"COM005"}])~");
  testing::FakeSerialPorts ports;
  // Two ready replies are queued: one answers the read after the query and one answers the read
  // after the job.
  for (int i = 0; i < 2; ++i) {
    auto reply = P21Simulator::ready_reply();
    ports.line.input.insert(ports.line.input.end(), reply.begin(), reply.end());
  }
  auto result = print_p21_label(file, "COM005", p21_settings(), PrintPlatform{spooler_, queries, ports});
  ASSERT_TRUE(result.has_value()) << result.error();
  EXPECT_EQ(*result, "P21 Bluetooth COM005; job sent, check physical paper output");
  // The port opened is the name as given, at 115200 baud with a 5-second read time-out, and it is
  // closed afterwards.
  EXPECT_EQ(ports.opened, std::vector<std::string>{"COM005"});
  EXPECT_EQ(ports.last_settings.baud_rate, 115200U);
  EXPECT_EQ(ports.last_settings.timeout, std::chrono::seconds(5));
  EXPECT_TRUE(ports.line.closed);
}

TEST_F(P21Test, EveryReplyCaseEndsAsTheTableSays) {
  // Diagonal stripes: a pixel is dark where (x / 8 + y / 4) is divisible by 3.
  GrayImage image = testing::gray_image(320, 112, [](auto x, auto y) {
    return static_cast<std::uint8_t>((x / 8 + y / 4) % 3 == 0 ? 0 : 255);
  });
  std::filesystem::path file = label(image);
  const std::vector<std::uint8_t> job = build_p21_job(image);
  for (const testing::P21ReplyCase& row : testing::p21_reply_cases()) {
    // Each row gets its own simulator and device directory, so no queued or default reply carries
    // over to the next row.
    P21Simulator simulator;
    testing::TempDir devices;
    simulator.link_as_com_port(devices.path(), 5);
    simulator.set_default_reply(row.default_reply);
    simulator.queue_replies(row.replies);
    auto queries = testing::cups_printer_queries(devices.path());
    auto ports = platform::rfcomm_serial_ports(devices.path());
    auto started = std::chrono::steady_clock::now();
    auto result = print_p21_label(file, "COM5", p21_settings(), PrintPlatform{spooler_, *queries, *ports});
    auto waited = std::chrono::steady_clock::now() - started;
    EXPECT_EQ(result.has_value(), row.printed) << row.description;
    EXPECT_EQ(result ? *result : result.error(), row.result) << row.description;
    // Only a wait for a reply that never comes takes the read time-out.
    if (row.times_out) {
      // 4900 ms is just under the port's 5-second read time-out, which leaves room for timer
      // slack.
      EXPECT_GE(waited, std::chrono::milliseconds(4900)) << row.description;
    }
    // Compares the bytes received with the first bytes_written bytes of the query followed by the
    // job, so a failed step shows how far the write got.
    simulator.wait_for_received(row.bytes_written, std::chrono::seconds(60));
    EXPECT_EQ(simulator.received(), testing::p21_bytes_sent(job, row.bytes_written)) << row.description;
    EXPECT_EQ(simulator.bytes_sent(), row.bytes_answered) << row.description;
  }
}

TEST_F(P21Test, APortHeldByAnotherOpenerCannotBeOpened) {
  // Holds COM5 open through the same port layer, so the print's own open fails with busy (os error
  // 16).
  auto held = ports_->open("COM5", platform::SerialSettings{});
  ASSERT_TRUE(held.has_value()) << held.error();
  auto result = print(white_label());
  ASSERT_FALSE(result.has_value());
  EXPECT_EQ(result.error(),
            "无法连接 P21 蓝牙串口 COM5：Device or resource busy (os error 16)。"
            "请确认打印机开机、已断开手机 App，并选择 P21 的传出端口。");
  EXPECT_TRUE(simulator_.received().empty());
}

TEST_F(P21Test, LineFailuresAreReportedWithTheirStep) {
  struct Row {
    const char* description;
    std::function<void(testing::FakeSerialPorts&)> setup;
    std::string error;
    std::size_t written;
  };
  // Queues the two replies a full print reads, so that a failure comes only from the injected
  // fault.
  auto ready_twice = [](testing::FakeSerialPorts& ports) {
    for (int i = 0; i < 2; ++i) {
      auto reply = P21Simulator::ready_reply();
      ports.line.input.insert(ports.line.input.end(), reply.begin(), reply.end());
    }
  };
  const Row rows[] = {
      {"the port cannot be opened",
       [](testing::FakeSerialPorts& ports) { ports.open_error = "Access denied (os error 13)"; },
       "无法连接 P21 蓝牙串口 COM5：Access denied (os error 13)。请确认打印机开机、已断开手机 App，并选择 P21 的传出端口。",
       0},
      {"stale input cannot be discarded",
       [](testing::FakeSerialPorts& ports) { ports.line.purge_error = "I/O error (os error 5)"; },
       "无法准备 P21 连接：I/O error (os error 5)", 0},
      {"the status query cannot be written",
       [&](testing::FakeSerialPorts& ports) {
         ready_twice(ports);
         // write_errors is indexed by write call: the first call, the status query, fails.
         ports.line.write_errors = {std::string("Operation timed out")};
       },
       "P21 状态查询失败：Operation timed out", 0},
      {"the job cannot be written",
       [&](testing::FakeSerialPorts& ports) {
         ready_twice(ports);
         // The first write, the query, succeeds and the second, the job, fails. Only the 5 query
         // bytes were written.
         ports.line.write_errors = {std::nullopt, std::string("Broken pipe (os error 32)")};
       },
       "P21 标签发送失败：Broken pipe (os error 32)。请检查是否已经出纸后再决定手动补打。", 5},
      {"the second answer never comes",
       [](testing::FakeSerialPorts& ports) {
         // Only one reply is queued, so the read after the job waits for the time-out.
         auto reply = P21Simulator::ready_reply();
         ports.line.input.insert(ports.line.input.end(), reply.begin(), reply.end());
       },
       kP21TimedOutText, kP21QueryAndJob},
  };
  std::filesystem::path file = white_label();
  for (const Row& row : rows) {
    testing::FakeQueries queries;
    queries.ports(R"~([{"name":"Serial (COM5)","address":"COM5"}])~");
    testing::FakeSerialPorts ports;
    row.setup(ports);
    auto result = print_p21_label(file, "COM5", p21_settings(), PrintPlatform{spooler_, queries, ports});
    ASSERT_FALSE(result.has_value()) << row.description;
    EXPECT_EQ(result.error(), row.error) << row.description;
    // written counts the bytes that reached the fake line before the failure.
    EXPECT_EQ(ports.line.written.size(), row.written) << row.description;
  }
}

TEST(P21StatusMessageTest, NamesTheKnownStatusesAndNumbersTheRest) {
  // Status 0 means no problem and gives no message.
  EXPECT_EQ(p21_status_message(0), std::nullopt);
  EXPECT_EQ(p21_status_message(1), "P21 reports that its lid is open");
  EXPECT_EQ(p21_status_message(4), "P21 reports that no label roll is loaded");
  EXPECT_EQ(p21_status_message(32), "P21 is busy; wait a moment and try again");
  // Values without a name, such as 3 and 128, are reported by number.
  EXPECT_EQ(p21_status_message(3), "P21 returned unknown status 3");
  EXPECT_EQ(p21_status_message(128), "P21 returned unknown status 128");
}

}  // namespace
}  // namespace quorvane
