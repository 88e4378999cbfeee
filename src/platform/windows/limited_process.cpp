#include "platform/limited_process.h"

#include <windows.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <limits>
#include <optional>
#include <thread>
#include <utility>
#include <vector>

#include "base/os_error.h"
#include "base/windows/unique_handle.h"
#include "platform/windows/child_pipe.h"
#include "platform/windows/command_line.h"
#include "platform/windows/owned_child.h"

namespace quorvane::platform {
namespace {

using Clock = std::chrono::steady_clock;

// The status a job leaves on a process that it stops at its time limit.
constexpr int kEndOfProcessTime = ERROR_NOT_ENOUGH_QUOTA;

std::unexpected<std::string> last_error() { return std::unexpected(last_os_error_text()); }

std::unexpected<std::string> error_text(DWORD error) {
  return std::unexpected(os_error_text(static_cast<int>(error)));
}

// A job that no process can leave, killed whole when its last handle closes, whose processes
// die at an unhandled exception instead of waiting on an error dialog, each bounded in user
// time and committed memory. Its messages go to `port`.
std::expected<UniqueHandle, std::string> limiting_job(const ProcessLimits& limits, HANDLE port) {
  JOBOBJECT_EXTENDED_LIMIT_INFORMATION info{};
  info.BasicLimitInformation.LimitFlags =
      JOB_OBJECT_LIMIT_DIE_ON_UNHANDLED_EXCEPTION | JOB_OBJECT_LIMIT_PROCESS_TIME;
  // In units of 100 nanoseconds.
  info.BasicLimitInformation.PerProcessUserTimeLimit.QuadPart =
      static_cast<LONGLONG>(limits.cpu_seconds) * 10'000'000;
  if (limits.memory_limit != 0) {
    info.BasicLimitInformation.LimitFlags |= JOB_OBJECT_LIMIT_PROCESS_MEMORY;
    info.ProcessMemoryLimit = static_cast<SIZE_T>(limits.memory_limit);
  }
  auto job = kill_on_close_job(info);
  if (!job) return error_text(job.error());
  JOBOBJECT_ASSOCIATE_COMPLETION_PORT association{job->get(), port};
  if (!::SetInformationJobObject(job->get(), JobObjectAssociateCompletionPortInformation, &association,
                                 sizeof association)) {
    return last_error();
  }
  return std::move(*job);
}

// Hands the whole input to the child at its own pace, so that neither side waits for the other;
// ends when it is written or when the child is gone.
void write_all(HANDLE pipe, const std::vector<std::uint8_t>& input) {
  std::size_t done = 0;
  while (done < input.size()) {
    const DWORD piece = static_cast<DWORD>(std::min<std::size_t>(input.size() - done, 1 << 20));
    DWORD written = 0;
    if (!::WriteFile(pipe, input.data() + done, piece, &written, nullptr)) return;
    done += written;
  }
}

}  // namespace

bool is_cpu_limit_signal(int signal) { return signal == kEndOfProcessTime; }

std::string system_stop_text(int code) {
  if (code == kEndOfProcessTime) return "processor-time limit";
  char text[32];
  std::snprintf(text, sizeof text, "exception 0x%08lX", static_cast<unsigned long>(static_cast<DWORD>(code)));
  return text;
}

struct LimitedProcess::State {
  UniqueHandle port;
  UniqueHandle output;
  Clock::time_point deadline;
  std::optional<std::size_t> output_limit;
  // Once the child is gone, the writer's write fails and it ends.
  std::jthread writer;
  // Last, so that it is ended first, before the writer is joined.
  std::optional<OwnedChild> child;
};

void LimitedProcess::StateDeleter::operator()(State* state) const { delete state; }

std::expected<LimitedProcess, std::string> LimitedProcess::start(
    const std::filesystem::path& program, std::span<const std::uint8_t> input,
    const ProcessLimits& limits) {
  StatePointer state(new State());
  state->deadline = Clock::now() + limits.wall_time;
  state->output_limit = limits.output_limit;

  state->port = UniqueHandle(::CreateIoCompletionPort(INVALID_HANDLE_VALUE, nullptr, 0, 1));
  if (!state->port.valid()) return last_error();
  auto job = limiting_job(limits, state->port.get());
  if (!job) return std::unexpected(job.error());

  auto input_pipe = child_pipe(ChildEnd::Read);
  if (!input_pipe) return error_text(input_pipe.error());
  // A larger pipe moves a large answer in fewer rounds.
  auto output_pipe = child_pipe(ChildEnd::Write, 1 << 20);
  if (!output_pipe) return error_text(output_pipe.error());
  auto null_error = inheritable_null_device(GENERIC_WRITE);
  if (!null_error) return error_text(null_error.error());

  auto line = command_line(program.native(), {});
  if (!line) return error_text(ERROR_NO_UNICODE_TRANSLATION);
  auto child = OwnedChild::start(program.native(), std::move(*line),
                                 {input_pipe->read.get(), output_pipe->write.get(), null_error->get()},
                                 std::move(*job));
  if (!child) return error_text(child.error());
  state->child.emplace(std::move(*child));

  // Only the child holds its ends now, so the pipes break when it is gone.
  input_pipe->read.reset();
  output_pipe->write.reset();
  state->output = std::move(output_pipe->read);
  // The writer closes its end when done, which ends the child's input.
  state->writer = std::jthread([pipe = std::move(input_pipe->write),
                                bytes = std::vector<std::uint8_t>(input.begin(), input.end())] {
    write_all(pipe.get(), bytes);
  });
  return LimitedProcess(std::move(state));
}

std::expected<LimitedProcessEnd, std::string> LimitedProcess::finish() {
  State& state = *state_;
  const OwnedChild& child = *state.child;
  const std::size_t output_limit = state.output_limit.value_or(std::numeric_limits<std::size_t>::max());
  LimitedProcessEnd end;
  std::atomic<bool> too_long = false;
  DWORD read_error = ERROR_SUCCESS;
  {
    // Reads until the child's end of the pipe closes; past the limit it kills the child.
    std::jthread reader([&] {
      std::vector<std::uint8_t> buffer(1 << 20);
      for (;;) {
        DWORD got = 0;
        if (!::ReadFile(state.output.get(), buffer.data(), static_cast<DWORD>(buffer.size()), &got, nullptr)) {
          const DWORD error = ::GetLastError();
          if (error != ERROR_BROKEN_PIPE) read_error = error;
          return;
        }
        if (got == 0) continue;
        if (end.output.size() + got > output_limit) {
          too_long = true;
          child.kill();
          return;
        }
        end.output.insert(end.output.end(), buffer.data(), buffer.data() + got);
      }
    });
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(state.deadline - Clock::now());
    const DWORD wait_ms = left.count() <= 0 ? 0 : static_cast<DWORD>(left.count());
    const DWORD waited = ::WaitForSingleObject(child.process(), wait_ms);
    if (waited == WAIT_FAILED) {
      auto error = last_error();
      child.kill();
      return error;
    }
    if (waited == WAIT_TIMEOUT) end.kind = LimitedProcessEnd::Kind::TimedOut;
    // Whatever the child started goes with it, and with them the last writers of its output.
    child.end();
  }
  if (read_error != ERROR_SUCCESS) return error_text(read_error);
  if (end.kind == LimitedProcessEnd::Kind::TimedOut || too_long) {
    if (too_long) end.kind = LimitedProcessEnd::Kind::OutputTooLong;
    end.output.clear();
    return end;
  }

  DWORD status = 0;
  if (!::GetExitCodeProcess(child.process(), &status)) return last_error();
  bool out_of_time = false;
  DWORD message = 0;
  ULONG_PTR key = 0;
  LPOVERLAPPED detail = nullptr;
  while (::GetQueuedCompletionStatus(state.port.get(), &message, &key, &detail, 0)) {
    if (message == JOB_OBJECT_MSG_END_OF_PROCESS_TIME) out_of_time = true;
  }
  if (out_of_time) {
    end.kind = LimitedProcessEnd::Kind::Signalled;
    end.code = kEndOfProcessTime;
  } else if ((status & 0xC0000000) == 0xC0000000) {
    // An exception status (severity "error") is the system's end of the process, not an exit.
    end.kind = LimitedProcessEnd::Kind::Signalled;
    end.code = static_cast<int>(status);
  } else {
    end.kind = LimitedProcessEnd::Kind::Exited;
    end.code = static_cast<int>(status);
  }
  return end;
}

}  // namespace quorvane::platform
