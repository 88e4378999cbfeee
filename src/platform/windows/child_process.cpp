/*
 * Runs a program hidden, with standard input from the null device and both outputs captured, and
 * optionally bounds the wait. The child runs in a job that kills its whole tree when closed. Two
 * reader threads drain the outputs while the caller waits. Once the wait ends, the tree is ended
 * so the reads finish and the threads can join. A time-out discards the output and returns
 * ERROR_TIMEOUT.
 */
#include "platform/windows/child_process.h"

#include <algorithm>
#include <thread>

#include "platform/windows/child_pipe.h"
#include "platform/windows/command_line.h"
#include "platform/windows/owned_child.h"

namespace quorvane::platform {
namespace {

// Clamps the bound into Win32 wait units. For example, −5 ms becomes 0, and a bound past the DWORD
// range becomes INFINITE − 1, so a finite bound never waits forever.
DWORD wait_milliseconds(std::optional<std::chrono::milliseconds> bound) {
  if (!bound) return INFINITE;
  const auto count = std::max<std::chrono::milliseconds::rep>(bound->count(), 0);
  return static_cast<DWORD>(std::min<std::chrono::milliseconds::rep>(count, INFINITE - 1));
}

}  // namespace

std::expected<ProcessOutput, DWORD> run_hidden_process(const std::filesystem::path& program,
                                                       const std::vector<std::string>& arguments,
                                                       std::optional<std::chrono::milliseconds> bound) {
  auto line = command_line(program.native(), arguments);
  // A program or argument that cannot be converted to UTF-16 is reported with that system code.
  if (!line) return std::unexpected(static_cast<DWORD>(ERROR_NO_UNICODE_TRANSLATION));
  // The job is given to the child below, so the child and anything it starts end together.
  auto job = kill_on_close_job();
  if (!job) return std::unexpected(job.error());

  auto null_input = inheritable_null_device(GENERIC_READ);
  if (!null_input) return std::unexpected(null_input.error());
  auto output = child_pipe(ChildEnd::Write);
  if (!output) return std::unexpected(output.error());
  auto error = child_pipe(ChildEnd::Write);
  if (!error) return std::unexpected(error.error());

  auto child = OwnedChild::start(program.native(), std::move(*line),
                                 {null_input->get(), output->write.get(), error->write.get()}, std::move(*job));
  if (!child) return std::unexpected(child.error());
  // Only the child holds the write ends now, so the reads end when it and its tree are gone.
  output->write.reset();
  error->write.reset();
  null_input->reset();

  ProcessOutput result;
  bool timed_out = false;
  {
    // Both pipes are drained at once, so a child that fills one pipe's buffer never blocks while
    // we read the other.
    std::jthread error_reader([&] { result.standard_error = read_to_end(error->read.get()); });
    std::jthread output_reader([&] { result.standard_output = read_to_end(output->read.get()); });
    // Anything but a time-out, including a wait failure, moves on to reading the exit code.
    timed_out = ::WaitForSingleObject(child->process(), wait_milliseconds(bound)) == WAIT_TIMEOUT;
    // Whatever the child left running goes too, and with it the last writers of its output.
    child->end();
  }
  if (timed_out) return std::unexpected(static_cast<DWORD>(ERROR_TIMEOUT));
  DWORD exit_code = 0;
  // Once the process has ended, this gives its real exit code, never STILL_ACTIVE.
  if (!::GetExitCodeProcess(child->process(), &exit_code)) return std::unexpected(::GetLastError());
  result.exit_code = static_cast<int>(exit_code);
  return result;
}

}  // namespace quorvane::platform
