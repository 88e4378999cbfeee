/*
 * Imitates a serial port whose open blocks, for tests that cancel it: the function that open hands
 * out waits in a read of the blocker pipe, release writes one byte to let it go, and the returned_
 * event lets the test wait until the open has come back. A cancel that aborts the read makes the
 * open fail, unless the device ignores cancels, in which case it reads again until released.
 */
#include "support/windows/slow_port_open.h"

#include <gtest/gtest.h>

#include <chrono>
#include <thread>
#include <utility>

namespace quorvane::testing {

// A failed pipe is recorded as a test failure rather than thrown; its handles then stay null and
// the destructor skips them.
Pipe::Pipe() { EXPECT_TRUE(::CreatePipe(&read_end, &write_end, nullptr, 0)); }

Pipe::~Pipe() {
  if (read_end != nullptr) ::CloseHandle(read_end);
  if (write_end != nullptr) ::CloseHandle(write_end);
}

bool write_end_closed(HANDLE read_end) {
  // Polls every 5 ms: PeekNamedPipe on the read end fails with ERROR_BROKEN_PIPE once no write
  // handle is left, and any other failure gives false at once.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(kHangGuard);
  while (std::chrono::steady_clock::now() < deadline) {
    DWORD waiting = 0;
    if (!::PeekNamedPipe(read_end, nullptr, 0, nullptr, &waiting, nullptr)) {
      return ::GetLastError() == ERROR_BROKEN_PIPE;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  return false;
}

SlowDevice::SlowDevice(bool ignores_cancel)
    : ignores_cancel_(ignores_cancel), returned_(::CreateEventW(nullptr, TRUE, FALSE, nullptr)) {}

SlowDevice::~SlowDevice() { release(); }

platform::PortOpen SlowDevice::open() {
  return [this](const std::wstring& path) {
    path_ = path;
    for (;;) {
      char byte = 0;
      DWORD read = 0;
      // A one-byte read that succeeds means release was called; an aborted read goes round again
      // only when ignores_cancel_ is set.
      if (::ReadFile(blocker_.read_end, &byte, 1, &read, nullptr)) break;
      const DWORD error = ::GetLastError();
      cancelled_ = error == ERROR_OPERATION_ABORTED;
      // SetEvent can change the last error, so the read's error is put back afterwards and the
      // caller sees the cancel's code as CreateFileW would give it.
      if (!cancelled_ || !ignores_cancel_) {
        ::SetEvent(returned_.get());
        ::SetLastError(error);
        return INVALID_HANDLE_VALUE;
      }
    }
    // exchange hands the write end over and leaves null behind, so the Pipe destructor does not
    // close a handle the caller now owns.
    HANDLE handle = std::exchange(opened_.write_end, nullptr);
    ::SetEvent(returned_.get());
    return handle;
  };
}

void SlowDevice::release() {
  // released_ keeps the byte from being written twice when the destructor calls release again; the
  // wait for the open's return, up to the hang guard, happens on every call.
  if (!released_) {
    released_ = true;
    DWORD written = 0;
    ::WriteFile(blocker_.write_end, "r", 1, &written, nullptr);
  }
  (void)returned();
}

bool SlowDevice::returned() const { return ::WaitForSingleObject(returned_.get(), kHangGuard) == WAIT_OBJECT_0; }

}  // namespace quorvane::testing
