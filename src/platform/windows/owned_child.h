#pragma once

#include <windows.h>

#include <expected>
#include <string>
#include <utility>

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

// A child process that this one owns, inside a job of its own. When the object goes, the child
// and everything it started are killed and the child is waited for, so that none outlives it.
class OwnedChild {
 public:
  // Starts `program` (a full path, never looked up) with `command_line`, without a window, inside
  // `job` (one that kill_on_close_job() made, which the object then owns): it is created
  // suspended and resumed only once it is in the job, so that it runs no instruction outside it.
  // Of the caller's handles it inherits only `standard`, whatever else can be inherited at that
  // moment (the caller's own pipes, its store, its lock file). Fails with the system's error
  // code; a child that could not be put in the job is killed.
  [[nodiscard]] static std::expected<OwnedChild, DWORD> start(const std::wstring& program,
                                                              std::wstring command_line,
                                                              const ChildStandardHandles& standard,
                                                              UniqueHandle job);

  OwnedChild(OwnedChild&&) noexcept = default;
  OwnedChild& operator=(OwnedChild&&) = delete;
  ~OwnedChild() { end(); }

  [[nodiscard]] HANDLE process() const { return process_.get(); }

  // Kills every process of the job, the child's exit code then being 1. Also right after the
  // child has ended: whatever it left running goes too.
  void kill() const;

  // kill(), then waits until the child is gone.
  void end() const;

 private:
  OwnedChild(UniqueHandle job, UniqueHandle process) : job_(std::move(job)), process_(std::move(process)) {}

  UniqueHandle job_;
  UniqueHandle process_;
};

}  // namespace quorvane::platform
