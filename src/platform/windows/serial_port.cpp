#include "platform/serial_port.h"

#include <windows.h>

#include <algorithm>
#include <chrono>
#include <string>
#include <utility>

#include "base/os_error.h"
#include "base/windows/unique_handle.h"
#include "base/windows/wide_text.h"

namespace quorvane::platform {
namespace {

// The time-out as COMMTIMEOUTS takes it. With the two read fields at MAXDWORD, a read waits for
// its first byte only when the constant lies above 0 and below MAXDWORD.
DWORD timeout_milliseconds(std::chrono::milliseconds timeout) {
  return static_cast<DWORD>(
      std::clamp<std::chrono::milliseconds::rep>(timeout.count(), 1, MAXDWORD - 1));
}

// The largest piece that one ReadFile or WriteFile call takes.
DWORD piece_size(std::size_t size) {
  return static_cast<DWORD>(std::min<std::size_t>(size, MAXDWORD));
}

// Hands `bytes` to `call` (ReadFile or WriteFile on the port) piece by piece until all have gone.
// With the port's time-outs, a call that moved no byte is one that ran out of time; a call that
// moved some returns early, and the rest goes in the next one.
template <typename Byte, typename Call>
std::expected<void, std::string> transfer_all(std::span<Byte> bytes, Call call) {
  while (!bytes.empty()) {
    DWORD moved = 0;
    if (!call(bytes.data(), piece_size(bytes.size()), &moved)) {
      return std::unexpected(last_os_error_text());
    }
    if (moved == 0) return std::unexpected(std::string(kSerialTimedOut));
    bytes = bytes.subspan(moved);
  }
  return {};
}

class ComPort final : public SerialPort {
 public:
  explicit ComPort(UniqueHandle handle) : handle_(std::move(handle)) {}

  std::expected<void, std::string> write_all(std::span<const std::uint8_t> bytes) override {
    return transfer_all(bytes, [&](const std::uint8_t* data, DWORD size, DWORD* written) {
      return ::WriteFile(handle_.get(), data, size, written, nullptr);
    });
  }

  std::expected<void, std::string> read_exact(std::span<std::uint8_t> bytes) override {
    return transfer_all(bytes, [&](std::uint8_t* data, DWORD size, DWORD* read) {
      return ::ReadFile(handle_.get(), data, size, read, nullptr);
    });
  }

  std::expected<void, std::string> purge_input() override {
    if (!::PurgeComm(handle_.get(), PURGE_RXABORT | PURGE_RXCLEAR)) {
      return std::unexpected(last_os_error_text());
    }
    return {};
  }

 private:
  UniqueHandle handle_;
};

// 8 data bits, no parity, one stop bit, every byte passed unchanged and no flow control in
// either direction. DTR is the caller's line and keeps its state.
void set_line(DCB& dcb, std::uint32_t baud_rate) {
  dcb.BaudRate = baud_rate;
  dcb.ByteSize = 8;
  dcb.Parity = NOPARITY;
  dcb.StopBits = ONESTOPBIT;
  dcb.fBinary = TRUE;
  dcb.fParity = FALSE;
  dcb.fOutxCtsFlow = FALSE;
  dcb.fOutxDsrFlow = FALSE;
  dcb.fDsrSensitivity = FALSE;
  dcb.fOutX = FALSE;
  dcb.fInX = FALSE;
  dcb.fErrorChar = FALSE;
  dcb.fNull = FALSE;  // the printer's replies hold zero bytes
  if (dcb.fRtsControl == RTS_CONTROL_HANDSHAKE) dcb.fRtsControl = RTS_CONTROL_ENABLE;
}

class ComPorts final : public SerialPorts {
 public:
  std::expected<std::unique_ptr<SerialPort>, std::string> open(
      std::string_view port_name, const SerialSettings& settings) const override {
    auto name = wide_from_utf8(port_name);
    if (!name) return std::unexpected(os_error_text(ERROR_INVALID_NAME));
    const std::wstring path = L"\\\\.\\" + *name;
    UniqueHandle handle(::CreateFileW(path.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr,
                                      OPEN_EXISTING, 0, nullptr));
    if (!handle.valid()) return std::unexpected(last_os_error_text());

    DCB dcb{};
    dcb.DCBlength = sizeof dcb;
    if (!::GetCommState(handle.get(), &dcb)) return std::unexpected(last_os_error_text());
    set_line(dcb, settings.baud_rate);
    if (!::SetCommState(handle.get(), &dcb)) return std::unexpected(last_os_error_text());

    const DWORD timeout = timeout_milliseconds(settings.timeout);
    COMMTIMEOUTS timeouts{};
    timeouts.ReadIntervalTimeout = MAXDWORD;
    timeouts.ReadTotalTimeoutMultiplier = MAXDWORD;
    timeouts.ReadTotalTimeoutConstant = timeout;
    timeouts.WriteTotalTimeoutMultiplier = 0;
    timeouts.WriteTotalTimeoutConstant = timeout;
    if (!::SetCommTimeouts(handle.get(), &timeouts)) return std::unexpected(last_os_error_text());
    return std::unique_ptr<SerialPort>(std::make_unique<ComPort>(std::move(handle)));
  }
};

}  // namespace

std::unique_ptr<SerialPorts> system_serial_ports() { return std::make_unique<ComPorts>(); }

}  // namespace quorvane::platform
