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

// The time-out as COMMTIMEOUTS takes it. A constant of 0 would make reads return at once, and
// MAXDWORD together with the two MAXDWORD read fields is refused.
DWORD timeout_milliseconds(std::chrono::milliseconds timeout) {
  return static_cast<DWORD>(
      std::clamp<std::chrono::milliseconds::rep>(timeout.count(), 1, MAXDWORD - 1));
}

// The largest piece that one ReadFile or WriteFile call takes.
DWORD piece_size(std::size_t size) {
  return static_cast<DWORD>(std::min<std::size_t>(size, MAXDWORD));
}

class ComPort final : public SerialPort {
 public:
  explicit ComPort(UniqueHandle handle) : handle_(std::move(handle)) {}

  // The port's write time-out ends a call that has handed over nothing with a count of 0; a
  // partial count is a call that ran out of time after some bytes, and the rest goes next.
  std::expected<void, std::string> write_all(std::span<const std::uint8_t> bytes) override {
    while (!bytes.empty()) {
      DWORD written = 0;
      if (!::WriteFile(handle_.get(), bytes.data(), piece_size(bytes.size()), &written, nullptr)) {
        return std::unexpected(last_os_error_text());
      }
      if (written == 0) return std::unexpected(std::string(kSerialTimedOut));
      bytes = bytes.subspan(written);
    }
    return {};
  }

  // With the read time-outs set at open, a call returns as soon as any byte is there, and with
  // none when no byte came within the time-out.
  std::expected<void, std::string> read_exact(std::span<std::uint8_t> bytes) override {
    while (!bytes.empty()) {
      DWORD read = 0;
      if (!::ReadFile(handle_.get(), bytes.data(), piece_size(bytes.size()), &read, nullptr)) {
        return std::unexpected(last_os_error_text());
      }
      if (read == 0) return std::unexpected(std::string(kSerialTimedOut));
      bytes = bytes.subspan(read);
    }
    return {};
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
