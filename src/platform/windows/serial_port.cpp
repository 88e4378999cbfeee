#include "platform/serial_port.h"

#include <windows.h>

#include <algorithm>
#include <chrono>
#include <memory>
#include <string>
#include <utility>

#include "base/os_error.h"
#include "base/windows/unique_handle.h"
#include "base/windows/wide_text.h"
#include "platform/windows/serial_port_windows.h"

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
  // With it on, one line error would fail every later read and write until it was cleared.
  dcb.fAbortOnError = FALSE;
}

// One open on its own thread, shared by the thread and its caller; whoever goes last frees it.
struct OpenAttempt {
  OpenAttempt(std::wstring device, PortOpen call) : path(std::move(device)), open(std::move(call)) {}

  const std::wstring path;
  const PortOpen open;
  UniqueHandle started{::CreateEventW(nullptr, TRUE, FALSE, nullptr)};
  UniqueHandle finished{::CreateEventW(nullptr, TRUE, FALSE, nullptr)};
  SRWLOCK lock = SRWLOCK_INIT;
  bool abandoned = false;  // the caller has gone; the thread closes what the open returns
  bool done = false;
  HANDLE handle = INVALID_HANDLE_VALUE;
  DWORD error = ERROR_SUCCESS;
};

// The open's thread: it hands what the open returns to the caller, or closes it when the caller
// has gone.
DWORD WINAPI run_open(void* data) {
  const std::unique_ptr<std::shared_ptr<OpenAttempt>> start(static_cast<std::shared_ptr<OpenAttempt>*>(data));
  OpenAttempt& attempt = **start;
  ::SetEvent(attempt.started.get());
  UniqueHandle handle(attempt.open(attempt.path));
  const DWORD error = ::GetLastError();

  ::AcquireSRWLockExclusive(&attempt.lock);
  if (!attempt.abandoned) {
    attempt.handle = handle.release();
    attempt.error = error;
  }
  attempt.done = true;
  ::ReleaseSRWLockExclusive(&attempt.lock);
  ::SetEvent(attempt.finished.get());
  return 0;
}

DWORD wait_milliseconds(std::chrono::milliseconds bound) {
  return static_cast<DWORD>(std::clamp<std::chrono::milliseconds::rep>(bound.count(), 0, INFINITE - 1));
}

class ComPorts final : public SerialPorts {
 public:
  ComPorts(std::chrono::milliseconds open_bound, PortOpen open)
      : open_bound_(open_bound), open_(std::move(open)) {}

  std::expected<std::unique_ptr<SerialPort>, std::string> open(
      std::string_view port_name, const SerialSettings& settings) const override {
    auto name = wide_from_utf8(port_name);
    if (!name) return std::unexpected(os_error_text(ERROR_INVALID_NAME));
    auto handle = open_within(L"\\\\.\\" + *name, open_bound_, open_);
    if (!handle) return std::unexpected(os_error_text(static_cast<int>(handle.error())));
    if (auto set_up = set_up_port(handle->get(), settings, CommCalls{}); !set_up) {
      return std::unexpected(os_error_text(static_cast<int>(set_up.error())));
    }
    return std::unique_ptr<SerialPort>(std::make_unique<ComPort>(std::move(*handle)));
  }

 private:
  std::chrono::milliseconds open_bound_;
  PortOpen open_;
};

}  // namespace

std::expected<UniqueHandle, DWORD> open_within(const std::wstring& path, std::chrono::milliseconds bound,
                                               const PortOpen& open) {
  auto attempt = std::make_shared<OpenAttempt>(path, open);
  if (!attempt->started.valid() || !attempt->finished.valid()) return std::unexpected(::GetLastError());
  auto start = std::make_unique<std::shared_ptr<OpenAttempt>>(attempt);
  const UniqueHandle thread(::CreateThread(nullptr, 0, run_open, start.get(), 0, nullptr));
  if (!thread.valid()) return std::unexpected(::GetLastError());
  (void)start.release();  // the thread's now

  // The bound is the open's own: a thread that the scheduler is slow to start loses none of it.
  const HANDLE started[] = {attempt->started.get(), thread.get()};
  (void)::WaitForMultipleObjects(2, started, FALSE, INFINITE);
  (void)::WaitForSingleObject(attempt->finished.get(), wait_milliseconds(bound));

  ::AcquireSRWLockExclusive(&attempt->lock);
  const bool done = attempt->done;
  attempt->abandoned = !done;
  ::ReleaseSRWLockExclusive(&attempt->lock);
  if (!done) {
    // Gives up the open's I/O (a Bluetooth connect inside CreateFileW); a driver that ignores
    // this leaves it to finish on its own, and its thread closes the late handle.
    (void)::CancelSynchronousIo(thread.get());
    return std::unexpected(static_cast<DWORD>(ERROR_TIMEOUT));
  }
  UniqueHandle handle(attempt->handle);
  if (!handle.valid()) return std::unexpected(attempt->error);
  return handle;
}

std::expected<void, DWORD> set_up_port(HANDLE port, const SerialSettings& settings, const CommCalls& calls) {
  // An error left pending on the port, while abort-on-error is still on, fails every call but this.
  DWORD errors = 0;
  COMSTAT status{};
  if (!calls.clear_error(port, &errors, &status)) return std::unexpected(::GetLastError());

  DCB dcb{};
  dcb.DCBlength = sizeof dcb;
  if (!calls.get_state(port, &dcb)) return std::unexpected(::GetLastError());
  set_line(dcb, settings.baud_rate);
  if (!calls.set_state(port, &dcb)) return std::unexpected(::GetLastError());
  // A line error that came while abort-on-error was still on would stop the exchange too.
  if (!calls.clear_error(port, &errors, &status)) return std::unexpected(::GetLastError());

  const DWORD timeout = timeout_milliseconds(settings.timeout);
  COMMTIMEOUTS timeouts{};
  timeouts.ReadIntervalTimeout = MAXDWORD;
  timeouts.ReadTotalTimeoutMultiplier = MAXDWORD;
  timeouts.ReadTotalTimeoutConstant = timeout;
  timeouts.WriteTotalTimeoutMultiplier = 0;
  timeouts.WriteTotalTimeoutConstant = timeout;
  if (!calls.set_timeouts(port, &timeouts)) return std::unexpected(::GetLastError());
  return {};
}

std::unique_ptr<SerialPorts> com_serial_ports(std::chrono::milliseconds open_bound, PortOpen open) {
  return std::make_unique<ComPorts>(open_bound, std::move(open));
}

std::unique_ptr<SerialPorts> system_serial_ports() {
  return com_serial_ports(kPortOpenBound, [](const std::wstring& path) {
    return ::CreateFileW(path.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0, nullptr);
  });
}

}  // namespace quorvane::platform
