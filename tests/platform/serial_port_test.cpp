/*
 * Opens serial ports through rfcomm_serial_ports against a P21Simulator, which is linked in as
 * COM3 in a temporary device folder. The tests check raw byte transfer both ways, read and write
 * time-outs, input purging, exclusive opening and how port names map to devices. A subclass
 * repeats the opens inside as_ordinary_user after changing the folder's permissions and the
 * device's owner. It also checks that a holder ended by a signal does not leave the port refused.
 */
#include "platform/serial_port.h"

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <string>
#include <numeric>
#include <vector>

#include "platform/linux/serial_port_linux.h"
#include "support/ordinary_user.h"
#include "support/p21_simulator.h"
#include "support/temp_dir.h"

namespace quorvane::platform {
namespace {

using quorvane::testing::as_ordinary_user;
using quorvane::testing::P21Simulator;

class SerialPortTest : public ::testing::Test {
 protected:
  // ports_ is built from the folder before the simulator links itself in, yet COM3 opens later, so
  // the device is looked up when open is called.
  SerialPortTest() : ports_(rfcomm_serial_ports(devices_.path())) {
    simulator_.link_as_com_port(devices_.path(), 3);
  }

  std::unique_ptr<SerialPort> open(std::chrono::milliseconds timeout = std::chrono::seconds(5)) {
    // On failure the expectation records the error text and the caller gets nullptr, which each
    // test checks with ASSERT_TRUE(port).
    auto port = ports_->open("COM3", SerialSettings{115200, timeout});
    EXPECT_TRUE(port.has_value()) << port.error();
    return port ? std::move(*port) : nullptr;
  }

  // devices_ must be declared before ports_, because ports_'s initializer reads devices_.path().
  quorvane::testing::TempDir devices_;
  P21Simulator simulator_;
  std::unique_ptr<SerialPorts> ports_;
};

TEST_F(SerialPortTest, EveryByteValuePassesUnchangedBothWays) {
  auto port = open();
  ASSERT_TRUE(port);
  // Line feeds, carriage returns, XON/XOFF and the rest must not be translated or eaten.
  std::vector<std::uint8_t> bytes(256 * 4);
  for (std::size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<std::uint8_t>(i);
  ASSERT_TRUE(port->write_all(bytes).has_value());
  // The simulator may take the bytes in pieces, so the test waits until all 1024 have arrived,
  // within a generous bound.
  ASSERT_TRUE(simulator_.wait_for_received(bytes.size(), std::chrono::seconds(60)));
  EXPECT_EQ(simulator_.received(), bytes);

  // The reply to a status query, with its 0x0D and 0x0A bytes, arrives whole.
  std::array<std::uint8_t, 5> query = {0x1B, 0x21, 0x6F, 0x0D, 0x0A};
  P21Simulator::ReplyBytes reply = P21Simulator::make_reply(0x0D, 0x0A, 0x11, 0x13);
  simulator_.queue_replies({reply});
  ASSERT_TRUE(port->write_all(query).has_value());
  std::array<std::uint8_t, 16> read{};
  // read_exact must fill all 16 bytes, so the reply has to arrive whole and unchanged.
  ASSERT_TRUE(port->read_exact(read).has_value());
  EXPECT_EQ(read, reply);
}

TEST_F(SerialPortTest, AReadWithNothingToReadTimesOut) {
  auto port = open(std::chrono::milliseconds(200));
  ASSERT_TRUE(port);
  std::array<std::uint8_t, 16> read{};
  auto started = std::chrono::steady_clock::now();
  auto result = port->read_exact(read);
  ASSERT_FALSE(result.has_value());
  EXPECT_EQ(result.error(), "Operation timed out");
  // The 190 ms floor allows for clock granularity while still showing that the read did not return
  // early.
  EXPECT_GE(std::chrono::steady_clock::now() - started, std::chrono::milliseconds(190));
}

TEST_F(SerialPortTest, PurgeDiscardsInputThatWasNotRead) {
  auto port = open(std::chrono::milliseconds(300));
  ASSERT_TRUE(port);
  std::array<std::uint8_t, 5> query = {0x1B, 0x21, 0x6F, 0x0D, 0x0A};
  ASSERT_TRUE(port->write_all(query).has_value());
  ASSERT_TRUE(simulator_.wait_for_received(5, std::chrono::seconds(60)));
  // The reply waits in the input queue; then it is dropped.
  ASSERT_TRUE(simulator_.wait_for_unread_by_program(16, std::chrono::seconds(30)));
  ASSERT_EQ(simulator_.bytes_sent(), 16U);
  ASSERT_TRUE(port->purge_input().has_value());
  std::array<std::uint8_t, 1> read{};
  auto result = port->read_exact(read);
  ASSERT_FALSE(result.has_value());
  EXPECT_EQ(result.error(), "Operation timed out");
}

TEST_F(SerialPortTest, APortIsNotShared) {
  auto first = open();
  ASSERT_TRUE(first);
  // While the first handle is held, a second open fails with EBUSY; after first.reset() releases
  // it, the port opens again.
  auto second = ports_->open("COM3", SerialSettings{});
  ASSERT_FALSE(second.has_value());
  EXPECT_EQ(second.error(), "Device or resource busy (os error 16)");
  first.reset();
  EXPECT_TRUE(ports_->open("COM3", SerialSettings{}).has_value());
}

TEST_F(SerialPortTest, NamesMapToRfcommDevicesOneBelowThePortNumber) {
  struct Row {
    const char* name;
    const char* error;  // nothing: opens
  };
  // Only COM3 and COM003 reach rfcomm2, because the digits are read as a number. COM4 would need
  // rfcomm3, COM0 would need rfcomm-1, the prefix is case sensitive, and a path-like name reaches
  // no device.
  const Row rows[] = {
      {"COM3", nullptr},
      {"COM003", nullptr},
      {"COM4", "No such file or directory (os error 2)"},
      {"COM0", "No such file or directory (os error 2)"},
      {"com3", "No such file or directory (os error 2)"},
      {"COM", "No such file or directory (os error 2)"},
      {"../rfcomm2", "No such file or directory (os error 2)"},
  };
  for (const Row& row : rows) {
    auto port = ports_->open(row.name, SerialSettings{});
    if (row.error == nullptr) {
      EXPECT_TRUE(port.has_value()) << row.name << ": " << port.error();
    } else {
      ASSERT_FALSE(port.has_value()) << row.name;
      EXPECT_EQ(port.error(), row.error) << row.name;
    }
  }
}

// The simulator keeps the terminal open throughout, as `rfcomm connect` keeps a Bluetooth link's
// device open, so whatever one opener leaves on the terminal is still there for the next one.
class SerialPortAsOrdinaryUser : public SerialPortTest {
 protected:
  SerialPortAsOrdinaryUser() {
    // The folder keeps full owner rights but only search rights for group and others.
    std::filesystem::permissions(devices_.path(), std::filesystem::perms::owner_all |
                                                      std::filesystem::perms::group_exec |
                                                      std::filesystem::perms::others_exec);
    // The simulator's device is handed to owner and group 65534 before the opens run as the
    // ordinary user.
    EXPECT_EQ(::chown(simulator_.device_path().c_str(), 65534, 65534), 0);
  }

  // "open" or the open's error text.
  std::string try_open(std::unique_ptr<SerialPort>& port) const {
    // The five-second time-out makes a missing reply fail the step instead of hanging.
    auto opened = ports_->open("COM3", SerialSettings{115200, std::chrono::seconds(5)});
    if (!opened) return opened.error();
    port = std::move(*opened);
    return "open";
  }
};

TEST_F(SerialPortAsOrdinaryUser, EveryPrintOpensThePortAndNoOtherOpenerGetsIn) {
  // Each of three prints opens the port, tries a second open that must be refused, then sends one
  // query and reads the reply. The steps are joined into one text, so a mismatch shows where it
  // went wrong.
  const std::string seen = as_ordinary_user([&] {
    std::string steps;
    for (int print = 1; print <= 3; ++print) {
      std::unique_ptr<SerialPort> port;
      steps += try_open(port) + "; ";
      if (!port) continue;
      std::unique_ptr<SerialPort> second;
      steps += try_open(second) + "; ";
      std::array<std::uint8_t, 5> query = {0x1B, 0x21, 0x6F, 0x0D, 0x0A};
      std::array<std::uint8_t, 16> reply{};
      const bool answered = port->write_all(query).has_value() && port->read_exact(reply).has_value();
      steps += answered ? "answered | " : "no answer | ";
    }
    return steps;
  });
  const std::string print = "open; Device or resource busy (os error 16); answered | ";
  EXPECT_EQ(seen, print + print + print);
  // One status query reached the simulator per print, and none from the refused opens.
  EXPECT_EQ(simulator_.status_queries(), 3U);
}

// A host that the browser ends (SIGTERM, then SIGKILL) while it waits for the printer's answer
// must not leave the port refused to the next print, although the device stays open elsewhere.
TEST_F(SerialPortAsOrdinaryUser, AHolderThatIsKilledLeavesThePortFree) {
  // In each round the first queued entry is empty, so the holder's query gets no reply, and the
  // ready reply is left for the next opener.
  for (int signal : {SIGKILL, SIGTERM}) {
    simulator_.queue_replies({std::nullopt, P21Simulator::ready_reply()});
    const std::string seen = as_ordinary_user([&] {
      // The pipe lets the parent wait until the child has sent its query and is about to block in
      // read_exact, so the signal lands during that wait.
      int waiting[2];
      if (::pipe(waiting) != 0) return std::string("no pipe");
      const pid_t holder = ::fork();
      if (holder < 0) return std::string("no holder");
      if (holder == 0) {
        // The five-minute time-out keeps the child blocked until the signal comes.
        auto port = ports_->open("COM3", SerialSettings{115200, std::chrono::minutes(5)});
        // _exit with distinct codes shows which step failed, and it skips the exit handlers and
        // destructors the child inherited through fork.
        if (!port) ::_exit(3);
        std::array<std::uint8_t, 5> query = {0x1B, 0x21, 0x6F, 0x0D, 0x0A};
        if (!(*port)->write_all(query)) ::_exit(4);
        (void)!::write(waiting[1], "w", 1);
        std::array<std::uint8_t, 16> reply{};
        (void)(*port)->read_exact(reply);  // never answered: the signal ends it here
        ::_exit(5);
      }
      ::close(waiting[1]);
      char byte = 0;
      // The read returns 0 instead of 1 if the child exits before writing. That works only because
      // the parent closed its own copy of the write end first.
      const bool held = ::read(waiting[0], &byte, 1) == 1;
      ::close(waiting[0]);
      ::kill(holder, signal);
      int status = 0;
      ::waitpid(holder, &status, 0);
      // The child's exit code, 3 to 5, shows the step at which it stopped.
      if (!held) return "the holder could not wait: exit " + std::to_string(WEXITSTATUS(status));
      if (!WIFSIGNALED(status)) return std::string("the holder was not killed");

      std::unique_ptr<SerialPort> port;
      // This open comes only after the holder has been reaped; it must succeed and get the queued
      // ready reply.
      std::string steps = try_open(port);
      if (!port) return steps;
      std::array<std::uint8_t, 5> query = {0x1B, 0x21, 0x6F, 0x0D, 0x0A};
      std::array<std::uint8_t, 16> reply{};
      const bool answered = port->write_all(query).has_value() && port->read_exact(reply).has_value();
      return steps + (answered ? "; answered" : "; no answer");
    });
    EXPECT_EQ(seen, "open; answered") << "signal " << signal;
  }
  // There are four queries in all: the unanswered one and the answered one, for each of the two
  // signals.
  EXPECT_EQ(simulator_.status_queries(), 4U);
}

// A write that finds no room fails after the time-out instead of waiting for the whole job to fit.
TEST(SerialPortWrite, AWriteThatFindsNoRoomTimesOut) {
  quorvane::testing::TempDir devices;
  // A pseudo-terminal pair stands in for the device, and its slave path is linked as rfcomm2 so
  // that COM3 opens it.
  const int master = ::posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
  ASSERT_GE(master, 0);
  ASSERT_EQ(::grantpt(master), 0);
  ASSERT_EQ(::unlockpt(master), 0);
  std::filesystem::create_symlink(::ptsname(master), devices.path() / "rfcomm2");
  auto port = rfcomm_serial_ports(devices.path())->open("COM3", SerialSettings{115200, std::chrono::milliseconds(300)});
  ASSERT_TRUE(port.has_value()) << port.error();
  // Nobody reads the other end, so the terminal's buffers fill up part of the way through.
  std::vector<std::uint8_t> job(1 << 20, 0x55);
  // Nothing reads the master, so once the buffers are full no room appears within 300 ms and the
  // write gives up.
  auto written = (*port)->write_all(job);
  ASSERT_FALSE(written.has_value());
  EXPECT_EQ(written.error(), "Operation timed out");
  port->reset();
  ::close(master);
}

}  // namespace
}  // namespace quorvane::platform
