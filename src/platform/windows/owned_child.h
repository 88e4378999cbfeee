#pragma once

#include <windows.h>

#include <expected>
#include <string>

#include "base/windows/unique_handle.h"

namespace quorvane::platform {

// The three standard handles of a child; each must be inheritable and none may repeat.
struct ChildStandardHandles {
  HANDLE input = nullptr;
  HANDLE output = nullptr;
  HANDLE error = nullptr;
};

// A job whose processes are all killed when its last handle closes, so that none outlives us,
// with `limits` besides; or the system's error code.
[[nodiscard]] std::expected<UniqueHandle, DWORD> kill_on_close_job(
    JOBOBJECT_EXTENDED_LIMIT_INFORMATION limits = {});

// Starts `program` (a full path, never looked up) with `command_line`, without a window, inside
// `job`: it is created suspended and resumed only once it is in the job, so that it runs no
// instruction outside it. Of the caller's handles it inherits only `standard`, whatever else can
// be inherited at that moment (the caller's own pipes, its store, its lock file). Returns the
// process handle, or the system's error code; a child that could not be put in the job is killed.
[[nodiscard]] std::expected<UniqueHandle, DWORD> start_child_in_job(const std::wstring& program,
                                                                    std::wstring command_line,
                                                                    const ChildStandardHandles& standard,
                                                                    HANDLE job);

}  // namespace quorvane::platform
