/*
 * Runs P21 label printing and the serial port layer against real COM ports under Windows or Wine.
 * The printer is played by P21SimulatorProcess on COM5, and the list of paired ports comes from a
 * fake. The reply-case table fixes each print's result, its wait time, and the bytes passed each
 * way. Other tests open COM5 directly to check byte transparency, read and write time-outs, and
 * input purging. They also check how an open fails on a port with no device, a port that never
 * opens, and a port already held by another opener.
 */
#include <windows.h>

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>

#include "base/os_error.h"
#include "fake_spooler.h"
#include "fakes.h"
#include "label_files.h"
#include "p21_reply_cases.h"
#include "p21_simulator_process.h"
#include "platform/serial_port.h"
#include "platform/windows/serial_port_windows.h"
#include "printing/p21_job.h"
#include "support/temp_dir.h"
#include "support/windows/slow_port_open.h"

namespace quorvane {
namespace {

using testing::P21SimulatorProcess;
using std::chrono::milliseconds;
using std::chrono::steady_clock;

// The expected failure message for a port that cannot be opened. It wraps the port name and the
// system's error text.
std::string open_failure(std::string_view port, const std::string& error) {
  return "无法连接 P21 蓝牙串口 " + std::string(port) + "：" + error +
         "。请确认打印机开机、已断开手机 App，并选择 P21 的传出端口。";
}

bool under_wine() {
  // Only Wine's ntdll exports wine_get_version, so finding that export identifies Wine.
  HMODULE ntdll = ::GetModuleHandleW(L"ntdll.dll");
  return ntdll != nullptr && ::GetProcAddress(ntdll, "wine_get_version") != nullptr;
}

// Prints on the machine's COM ports, with the paired-port list answered by a fake.
class P21ComPortTest : public ::testing::Test {
 protected:
  // Most tests use the system's own ports. One test replaces ports_ with a port set that has a
  // short open bound.
  P21ComPortTest() : ports_(platform::system_serial_ports()) {}

  std::expected<std::string, std::string> print(const std::filesystem::path& file,
                                                std::string_view port = "COM5") {
    testing::FakeQueries queries;
    // The fake lists COM5 and COM9 as paired Bluetooth ports. The print uses the port passed as
    // `port` (COM5 by default).
    queries.ports(R"~([{"name":"Standard Serial over Bluetooth link (COM5)","address":"COM5"},)~"
                  R"~({"name":"Standard Serial over Bluetooth link (COM9)","address":"COM9"}])~");
    AppSettings settings = testing::p21_settings();
    return print_p21_label(file, port, settings, PrintPlatform{spooler_, queries, *ports_});
  }

  // Opens COM5 at 115200 baud with the given read/write time-out. On failure it records a test
  // failure and returns null, so callers must check the result.
  std::unique_ptr<platform::SerialPort> open(milliseconds timeout) {
    auto port = ports_->open("COM5", platform::SerialSettings{115200, timeout});
    EXPECT_TRUE(port.has_value()) << port.error();
    return port ? std::move(*port) : nullptr;
  }

  testing::TempDir files_;
  testing::FakeSpooler spooler_;
  std::unique_ptr<platform::SerialPorts> ports_;
};

// The image is built once, and its job bytes come from build_p21_job. The simulator's received
// bytes are compared against the prefix of that job that each row says was written.
TEST_F(P21ComPortTest, EveryReplyCaseEndsAsTheTableSays) {
  GrayImage image = testing::gray_image(320, 112, [](auto x, auto y) {
    return static_cast<std::uint8_t>((x / 8 + y / 4) % 3 == 0 ? 0 : 255);
  });
  const std::filesystem::path file = testing::write_label(files_.path(), image);
  const std::vector<std::uint8_t> job = build_p21_job(image);
  for (const testing::P21ReplyCase& row : testing::p21_reply_cases()) {
    // A new simulator for each row, on COM5, with that row's replies and default reply.
    P21SimulatorProcess simulator(5, row.replies, row.default_reply);
    ASSERT_TRUE(simulator.started()) << row.description;
    auto started = steady_clock::now();
    auto result = print(file);
    auto waited = steady_clock::now() - started;
    EXPECT_EQ(result.has_value(), row.printed) << row.description;
    EXPECT_EQ(result ? *result : result.error(), row.result) << row.description;
    // Only a wait for a reply that never comes takes the read time-out.
    if (row.times_out) {
      // The wait must reach at least 4.9 s, so a print that fails quickly does not pass as a
      // time-out.
      EXPECT_GE(waited, milliseconds(4900)) << row.description;
    }
    // stop() waits for the number of bytes the row expects before it returns the simulator's
    // report.
    P21SimulatorProcess::Report report = simulator.stop(row.bytes_written);
    EXPECT_EQ(report.received, testing::p21_bytes_sent(job, row.bytes_written)) << row.description;
    EXPECT_EQ(report.bytes_sent, row.bytes_answered) << row.description;
  }
}

TEST_F(P21ComPortTest, APortWithoutADeviceGivesTheSystemsText) {
  const char* prefix = std::getenv("WINEPREFIX");
  // Under Wine, removing the com9 link leaves COM9 without a device. Outside Wine the variable is
  // unset and nothing is removed.
  if (prefix != nullptr) std::filesystem::remove(std::filesystem::path(prefix) / "dosdevices" / "com9");
  std::filesystem::path file = testing::write_label(
      files_.path(), testing::gray_image(320, 112, [](auto, auto) { return std::uint8_t{255}; }));
  auto result = print(file, "COM9");
  ASSERT_FALSE(result.has_value());
  EXPECT_EQ(result.error(), open_failure("COM9", os_error_text(ERROR_FILE_NOT_FOUND)));
}

// A Bluetooth port whose printer is off or out of range holds its open for half a minute: the
// print gives up at the bound, cancels the open and reports the time-out.
TEST_F(P21ComPortTest, APortThatDoesNotOpenWithinTheBoundFailsWithTheTimeOut) {
  testing::SlowDevice device(false);
  // A 200 ms open bound, with opens handled by the slow device, so the open outlasts the bound.
  ports_ = platform::com_serial_ports(milliseconds(200), device.open());
  std::filesystem::path file = testing::write_label(
      files_.path(), testing::gray_image(320, 112, [](auto, auto) { return std::uint8_t{255}; }));
  auto result = print(file);
  ASSERT_FALSE(result.has_value());
  EXPECT_EQ(result.error(), open_failure("COM5", os_error_text(ERROR_TIMEOUT)));
  // Both returning and cancelling are required, so the timed-out open cannot keep running after
  // the print has failed.
  EXPECT_TRUE(device.returned() && device.cancelled()) << "the open was left running";
  EXPECT_EQ(device.path(), L"\\\\.\\COM5");
}

TEST_F(P21ComPortTest, EveryByteValuePassesUnchanged) {
  P21SimulatorProcess simulator(5, {}, testing::ready_p21_reply());
  ASSERT_TRUE(simulator.started());
  auto port = open(std::chrono::seconds(5));
  ASSERT_TRUE(port);
  // 1024 bytes: each value from 0 to 255 appears four times, in order.
  std::vector<std::uint8_t> bytes(256 * 4);
  for (std::size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<std::uint8_t>(i);
  ASSERT_TRUE(port->write_all(bytes).has_value());
  // The port is closed before stop(), which waits for all 1024 bytes to arrive.
  port.reset();
  EXPECT_EQ(simulator.stop(bytes.size()).received, bytes);
}

TEST_F(P21ComPortTest, AReadWithNothingToReadTimesOutAfterTheSettingsTimeOut) {
  P21SimulatorProcess simulator(5, {}, std::nullopt);
  ASSERT_TRUE(simulator.started());
  // The 300 ms setting becomes both the read and the write time-out that these tests measure.
  auto port = open(milliseconds(300));
  ASSERT_TRUE(port);
  ASSERT_TRUE(port->write_all(kP21StatusQuery).has_value());
  std::array<std::uint8_t, 16> read{};
  auto started = steady_clock::now();
  auto result = port->read_exact(read);
  auto waited = steady_clock::now() - started;
  ASSERT_FALSE(result.has_value());
  EXPECT_EQ(result.error(), "Operation timed out");
  // A lower bound of 290 ms allows for clock granularity under the 300 ms setting.
  EXPECT_GE(waited, milliseconds(290));
  // Well below waiting for ever, and far above what a busy machine adds to the time-out.
  EXPECT_LT(waited, std::chrono::seconds(60));
}

// A write that finds no room fails after the time-out instead of waiting for the whole job to fit.
TEST_F(P21ComPortTest, AWriteThatFindsNoRoomTimesOut) {
  P21SimulatorProcess simulator(5, P21SimulatorProcess::DeafLine{});
  ASSERT_TRUE(simulator.started());
  auto port = open(milliseconds(300));
  ASSERT_TRUE(port);
  // Nobody reads the other end, so the terminal's buffers fill up part of the way through.
  std::vector<std::uint8_t> job(1 << 20, 0x55);
  auto written = port->write_all(job);
  ASSERT_FALSE(written.has_value());
  EXPECT_EQ(written.error(), "Operation timed out");
}

TEST_F(P21ComPortTest, PurgeDiscardsInputThatWasNotRead) {
  P21SimulatorProcess simulator(5, {}, testing::ready_p21_reply());
  ASSERT_TRUE(simulator.started());
  auto port = open(milliseconds(300));
  ASSERT_TRUE(port);
  ASSERT_TRUE(port->write_all(kP21StatusQuery).has_value());
  // The reply lands in the input queue, then is dropped.
  ASSERT_TRUE(simulator.wait_for_unread(16)) << "the reply never arrived";
  ASSERT_TRUE(port->purge_input().has_value());
  std::array<std::uint8_t, 1> read{};
  auto result = port->read_exact(read);
  ASSERT_FALSE(result.has_value());
  EXPECT_EQ(result.error(), "Operation timed out");
  port.reset();
  // The simulator reports sending 16 bytes, so the failed read shows the purge dropped data that
  // had arrived.
  EXPECT_EQ(simulator.stop(5).bytes_sent, 16U);
}

TEST_F(P21ComPortTest, APortHeldByAnotherOpenerCannotBeOpened) {
  P21SimulatorProcess simulator(5, {}, testing::ready_p21_reply());
  ASSERT_TRUE(simulator.started());
  auto held = open(std::chrono::seconds(5));
  ASSERT_TRUE(held);
  // The skip comes after the first open, so the simulator is still running and is stopped by its
  // destructor.
  if (under_wine()) GTEST_SKIP() << "Wine lets a second opener share a serial device";
  std::filesystem::path file = testing::write_label(
      files_.path(), testing::gray_image(320, 112, [](auto, auto) { return std::uint8_t{255}; }));
  auto result = print(file);
  ASSERT_FALSE(result.has_value());
  EXPECT_EQ(result.error(), open_failure("COM5", os_error_text(ERROR_ACCESS_DENIED)));
  held.reset();
  // Zero bytes expected: the refused print sent nothing down the line.
  EXPECT_TRUE(simulator.stop(0).received.empty());
}

}  // namespace
}  // namespace quorvane
