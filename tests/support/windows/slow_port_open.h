#pragma once

#include <windows.h>

#include <atomic>
#include <string>

#include "base/windows/unique_handle.h"
#include "platform/windows/serial_port_windows.h"

namespace quorvane::testing {

// Generous: only a fault makes a test wait this long.
inline constexpr DWORD kHangGuard = 60'000;

// An anonymous pipe, both ends closed with it.
struct Pipe {
  Pipe();
  ~Pipe();
  Pipe(const Pipe&) = delete;
  Pipe& operator=(const Pipe&) = delete;

  HANDLE read_end = nullptr;
  HANDLE write_end = nullptr;
};

// True once nothing holds the write end of the pipe whose read end this is; false when something
// still does after the hang guard.
[[nodiscard]] bool write_end_closed(HANDLE read_end);

// A device that takes its time: its open blocks in a read of a pipe that nobody writes, as a
// Bluetooth port's open blocks in its connect, until the read is cancelled or the test lets it go.
class SlowDevice {
 public:
  // `ignores_cancel`: a driver that goes on with its connect when the open is cancelled.
  explicit SlowDevice(bool ignores_cancel);
  SlowDevice(const SlowDevice&) = delete;
  SlowDevice& operator=(const SlowDevice&) = delete;
  // Lets a blocked open go first.
  ~SlowDevice();

  // The open, as CreateFileW would make it: cancelled, it fails with the cancel's error; let go,
  // it opens and hands over the write end of a pipe of its own.
  [[nodiscard]] platform::PortOpen open();

  // Lets a blocked open go on, and waits until it has returned.
  void release();

  // Whether the open has returned, waiting for it up to the hang guard.
  [[nodiscard]] bool returned() const;
  [[nodiscard]] bool cancelled() const { return cancelled_; }
  // The path it was asked to open; read it once the open has returned.
  [[nodiscard]] const std::wstring& path() const { return path_; }
  // The other end of the handle that the open hands over.
  [[nodiscard]] HANDLE opened_read_end() const { return opened_.read_end; }

 private:
  const bool ignores_cancel_;
  Pipe blocker_;
  Pipe opened_;
  UniqueHandle returned_;
  std::atomic<bool> cancelled_ = false;
  bool released_ = false;
  std::wstring path_;
};

}  // namespace quorvane::testing
