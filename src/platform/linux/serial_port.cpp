#include <fcntl.h>
#include <poll.h>
#include <sys/file.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "base/linux/unique_fd.h"
#include "base/linux/write_all.h"
#include "base/os_error.h"
#include "platform/linux/serial_port_linux.h"

namespace quorvane::platform {
namespace {

std::optional<speed_t> speed_constant(std::uint32_t baud_rate) {
  switch (baud_rate) {
    case 9600: return B9600;
    case 19200: return B19200;
    case 38400: return B38400;
    case 57600: return B57600;
    case 115200: return B115200;
    case 230400: return B230400;
    case 460800: return B460800;
    case 921600: return B921600;
    default: return std::nullopt;
  }
}

// n of "COM<n>" for n from 1 to 65535, or none.
std::optional<unsigned> com_number(std::string_view name) {
  if (name.size() < 4 || !name.starts_with("COM")) return std::nullopt;
  unsigned value = 0;
  for (char c : name.substr(3)) {
    if (c < '0' || c > '9') return std::nullopt;
    value = value * 10 + static_cast<unsigned>(c - '0');
    if (value > 65535) return std::nullopt;
  }
  if (value == 0) return std::nullopt;
  return value;
}

class RfcommPort final : public SerialPort {
 public:
  RfcommPort(UniqueFd fd, std::chrono::milliseconds timeout)
      : fd_(std::move(fd)), timeout_(timeout) {}

  std::expected<void, std::string> write_all(std::span<const std::uint8_t> bytes) override {
    while (!bytes.empty()) {
      if (auto ready = wait_for(POLLOUT); !ready) return ready;
      const WriteAllResult result = quorvane::write_all(
          fd_.get(), std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
      bytes = bytes.subspan(result.written);
      if (result.error != 0 && result.error != EAGAIN) {
        return std::unexpected(os_error_text(result.error));
      }
    }
    return {};
  }

  std::expected<void, std::string> read_exact(std::span<std::uint8_t> bytes) override {
    while (!bytes.empty()) {
      if (auto ready = wait_for(POLLIN); !ready) return ready;
      ssize_t count = ::read(fd_.get(), bytes.data(), bytes.size());
      if (count < 0) {
        if (errno == EINTR || errno == EAGAIN) continue;
        return std::unexpected(os_error_text(errno));
      }
      if (count == 0) return std::unexpected("failed to fill whole buffer");
      bytes = bytes.subspan(static_cast<std::size_t>(count));
    }
    return {};
  }

  std::expected<void, std::string> purge_input() override {
    if (::tcflush(fd_.get(), TCIFLUSH) != 0) return std::unexpected(os_error_text(errno));
    return {};
  }

 private:
  // Waits until the port is ready for `events`, at most the time-out. A hang-up is left to the
  // following read or write, which reports it.
  std::expected<void, std::string> wait_for(short events) {
    auto deadline = std::chrono::steady_clock::now() + timeout_;
    for (;;) {
      auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
          deadline - std::chrono::steady_clock::now());
      if (left.count() < 0) left = std::chrono::milliseconds(0);
      pollfd fd{fd_.get(), events, 0};
      int rc = ::poll(&fd, 1, static_cast<int>(left.count()));
      if (rc > 0) return {};
      if (rc == 0) return std::unexpected(std::string(kSerialTimedOut));
      if (errno != EINTR) return std::unexpected(os_error_text(errno));
    }
  }

  UniqueFd fd_;
  std::chrono::milliseconds timeout_;
};

class RfcommPorts final : public SerialPorts {
 public:
  explicit RfcommPorts(std::filesystem::path device_folder)
      : device_folder_(std::move(device_folder)) {}

  std::expected<std::unique_ptr<SerialPort>, std::string> open(
      std::string_view port_name, const SerialSettings& settings) const override {
    auto number = com_number(port_name);
    if (!number) return std::unexpected(os_error_text(ENOENT));
    auto speed = speed_constant(settings.baud_rate);
    if (!speed) return std::unexpected(os_error_text(EINVAL));
    std::filesystem::path path = device_folder_ / ("rfcomm" + std::to_string(*number - 1));

    // A blocking open: on an RFCOMM device it is the open that waits for the Bluetooth link,
    // bounded by the kernel's connection attempt, and an unreachable printer fails here.
    UniqueFd opened(::open(path.c_str(), O_RDWR | O_NOCTTY | O_CLOEXEC));
    if (!opened.valid()) return std::unexpected(os_error_text(errno));
    const int fd = opened.get();
    auto port = std::make_unique<RfcommPort>(std::move(opened), settings.timeout);

    // The port is ours alone while we hold it. The kernel drops the lock however the holder
    // ends; the terminal's exclusive flag (TIOCEXCL) would outlive a killed holder for as long as
    // anything else, such as `rfcomm connect`, keeps the device open, and refuse every later print.
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
      return std::unexpected(os_error_text(errno == EWOULDBLOCK ? EBUSY : errno));
    }

    // Reads and writes wait in poll() with the time-out; a blocking write would wait for the
    // whole job to fit.
    const int flags = ::fcntl(fd, F_GETFL);
    if (flags < 0 || ::fcntl(fd, F_SETFL, flags | O_NONBLOCK) != 0) {
      return std::unexpected(os_error_text(errno));
    }

    termios tio{};
    if (::tcgetattr(fd, &tio) != 0) return std::unexpected(os_error_text(errno));
    ::cfmakeraw(&tio);
    tio.c_cflag &= ~static_cast<tcflag_t>(CSIZE | PARENB | CSTOPB | CRTSCTS);
    tio.c_cflag |= CS8 | CLOCAL | CREAD;
    tio.c_iflag &= ~static_cast<tcflag_t>(IXON | IXOFF | IXANY);
    tio.c_cc[VMIN] = 1;
    tio.c_cc[VTIME] = 0;
    if (::cfsetispeed(&tio, *speed) != 0 || ::cfsetospeed(&tio, *speed) != 0) {
      return std::unexpected(os_error_text(errno));
    }
    if (::tcsetattr(fd, TCSANOW, &tio) != 0) return std::unexpected(os_error_text(errno));
    return std::unique_ptr<SerialPort>(std::move(port));
  }

 private:
  std::filesystem::path device_folder_;
};

}  // namespace

std::unique_ptr<SerialPorts> rfcomm_serial_ports(std::filesystem::path device_folder) {
  return std::make_unique<RfcommPorts>(std::move(device_folder));
}

std::unique_ptr<SerialPorts> system_serial_ports() { return rfcomm_serial_ports("/dev"); }

}  // namespace quorvane::platform
