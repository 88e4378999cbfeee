#pragma once

#include <windows.h>

#include <chrono>
#include <expected>
#include <functional>
#include <memory>
#include <string>

#include "base/windows/unique_handle.h"
#include "platform/serial_port.h"

namespace quorvane::platform {

// How long a port's open may take. An outgoing Bluetooth port connects to its device inside the
// open: a printer in range answers within a few seconds, while one that is off or out of range
// keeps the open for half a minute or more.
inline constexpr std::chrono::milliseconds kPortOpenBound{10'000};

// Opens the device at `path` as CreateFileW does: the handle, or INVALID_HANDLE_VALUE with the
// thread's last error set.
using PortOpen = std::function<HANDLE(const std::wstring& path)>;

// Runs `open` on a thread of its own and gives it `bound` from the moment it starts. An open that
// takes longer has its I/O cancelled and fails with ERROR_TIMEOUT at once; whatever handle it still
// returns later is closed by its thread, which then ends.
[[nodiscard]] std::expected<UniqueHandle, DWORD> open_within(const std::wstring& path,
                                                             std::chrono::milliseconds bound,
                                                             const PortOpen& open);

// The calls that set up an open port, as the system's functions take them.
struct CommCalls {
  std::function<BOOL(HANDLE, DWORD*, COMSTAT*)> clear_error = ::ClearCommError;
  std::function<BOOL(HANDLE, DCB*)> get_state = ::GetCommState;
  std::function<BOOL(HANDLE, DCB*)> set_state = ::SetCommState;
  std::function<BOOL(HANDLE, COMMTIMEOUTS*)> set_timeouts = ::SetCommTimeouts;
};

// Sets the line and the time-outs of an open port, with no error left pending and none that
// stops later reads and writes. Fails with the error of the first call that fails.
[[nodiscard]] std::expected<void, DWORD> set_up_port(HANDLE port, const SerialSettings& settings,
                                                     const CommCalls& calls);

// The COM ports ("COM5" is \\.\COM5), each opened by `open` within `open_bound`.
[[nodiscard]] std::unique_ptr<SerialPorts> com_serial_ports(std::chrono::milliseconds open_bound,
                                                            PortOpen open);

}  // namespace quorvane::platform
