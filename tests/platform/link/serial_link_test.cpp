// The serial layer on a Bluetooth link that comes up only while the device is being opened, as
// an RFCOMM device's does: the kernel's blocking open waits for the link and returns once it is
// up, while a non-blocking open returns at once with the link still down. A pseudo-terminal has
// no such open, so this binary puts a stand-in for open() in front of the kernel's for the one
// device; every other open passes through unchanged.

#include <fcntl.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <array>
#include <cstdarg>
#include <cstring>
#include <functional>
#include <string>
#include <utility>

#include "platform/linux/serial_port_linux.h"
#include "support/p21_simulator.h"
#include "support/temp_dir.h"

namespace {

struct LinkedDevice;
LinkedDevice* linked_device = nullptr;

// The device whose link the stand-in brings up, and how, for the scope of this object.
struct LinkedDevice {
  LinkedDevice(std::string device, std::function<void()> up) : path(std::move(device)), bring_up(std::move(up)) {
    linked_device = this;
  }
  ~LinkedDevice() { linked_device = nullptr; }
  LinkedDevice(const LinkedDevice&) = delete;
  LinkedDevice& operator=(const LinkedDevice&) = delete;

  std::string path;
  std::function<void()> bring_up;
};

int open_through(const char* path, int flags, va_list args) {
  mode_t mode = 0;
  if ((flags & O_CREAT) != 0 || (flags & O_TMPFILE) == O_TMPFILE) mode = va_arg(args, mode_t);
  if (linked_device != nullptr && linked_device->path == path && (flags & O_NONBLOCK) == 0) {
    linked_device->bring_up();
  }
  return static_cast<int>(::syscall(SYS_openat, AT_FDCWD, path, flags, mode));
}

}  // namespace

extern "C" int open(const char* path, int flags, ...) {
  va_list args;
  va_start(args, flags);
  const int fd = open_through(path, flags, args);
  va_end(args);
  return fd;
}

// The same entry under its large-file name, which some builds call instead.
extern "C" int open64(const char* path, int flags, ...) __attribute__((alias("open")));

namespace quorvane::platform {
namespace {

using quorvane::testing::P21Simulator;

TEST(SerialLink, TheOpenWaitsForTheLinkSoTheFirstQueryIsAnswered) {
  quorvane::testing::TempDir devices;
  P21Simulator simulator;
  const auto link = simulator.link_as_com_port(devices.path(), 3);
  // Until the link is up nothing reaches the printer, and nothing comes back.
  simulator.set_default_reply(std::nullopt);
  const LinkedDevice device(link.string(), [&] { simulator.set_default_reply(P21Simulator::ready_reply()); });

  auto port = rfcomm_serial_ports(devices.path())->open("COM3", SerialSettings{});
  ASSERT_TRUE(port.has_value()) << port.error();
  const std::array<std::uint8_t, 5> query = {0x1B, 0x21, 0x6F, 0x0D, 0x0A};
  ASSERT_TRUE((*port)->write_all(query).has_value());
  std::array<std::uint8_t, 16> reply{};
  const auto read = (*port)->read_exact(reply);
  EXPECT_TRUE(read.has_value()) << read.error();
  EXPECT_EQ(reply, P21Simulator::ready_reply());
}

}  // namespace
}  // namespace quorvane::platform
