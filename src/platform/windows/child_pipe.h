#pragma once

#include <windows.h>

#include <expected>
#include <string>

#include "base/windows/unique_handle.h"

namespace quorvane::platform {

struct Pipe {
  UniqueHandle read;
  UniqueHandle write;
};

// Which end of a pipe the child gets.
enum class ChildEnd { Read, Write };

// A pipe of which only the child's end can be inherited, so that the child never holds ours;
// `size` is the buffer size asked for, 0 for the system's. Fails with the system's error code.
[[nodiscard]] std::expected<Pipe, DWORD> child_pipe(ChildEnd child_end, DWORD size = 0);

// The null device, inheritable, opened for `access` (GENERIC_READ for a child's standard input,
// GENERIC_WRITE for an output it does not keep). Fails with the system's error code.
[[nodiscard]] std::expected<UniqueHandle, DWORD> inheritable_null_device(DWORD access);

// Everything read from `pipe` until its last writer is gone.
[[nodiscard]] std::string read_to_end(HANDLE pipe);

}  // namespace quorvane::platform
