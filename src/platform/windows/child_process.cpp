#include "platform/windows/child_process.h"

#include <algorithm>
#include <thread>

#include "base/windows/unique_handle.h"
#include "platform/windows/child_start.h"
#include "platform/windows/command_line.h"

namespace quorvane::platform {
namespace {

// What a child that outlives its bound, and whatever it left running, exit with.
constexpr UINT kKilled = 1;

struct Pipe {
  UniqueHandle read;
  UniqueHandle write;
};

// A pipe whose write end the child inherits.
std::expected<Pipe, DWORD> inheritable_pipe() {
  SECURITY_ATTRIBUTES inherit{sizeof(SECURITY_ATTRIBUTES), nullptr, TRUE};
  HANDLE read = nullptr;
  HANDLE write = nullptr;
  if (!::CreatePipe(&read, &write, &inherit, 0)) return std::unexpected(::GetLastError());
  Pipe pipe{UniqueHandle(read), UniqueHandle(write)};
  if (!::SetHandleInformation(pipe.read.get(), HANDLE_FLAG_INHERIT, 0)) {
    return std::unexpected(::GetLastError());
  }
  return pipe;
}

std::string read_to_end(HANDLE pipe) {
  std::string out;
  char chunk[4096];
  DWORD got = 0;
  while (::ReadFile(pipe, chunk, sizeof chunk, &got, nullptr) && got > 0) out.append(chunk, got);
  return out;
}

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
  if (!line) return std::unexpected(static_cast<DWORD>(ERROR_NO_UNICODE_TRANSLATION));
  auto job = kill_on_close_job();
  if (!job) return std::unexpected(job.error());

  SECURITY_ATTRIBUTES inherit{sizeof(SECURITY_ATTRIBUTES), nullptr, TRUE};
  UniqueHandle null_input(::CreateFileW(L"NUL", GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                        &inherit, OPEN_EXISTING, 0, nullptr));
  if (!null_input.valid()) return std::unexpected(::GetLastError());
  auto output = inheritable_pipe();
  if (!output) return std::unexpected(output.error());
  auto error = inheritable_pipe();
  if (!error) return std::unexpected(error.error());

  auto child = start_child_in_job(program.native(), std::move(*line),
                                  {null_input.get(), output->write.get(), error->write.get()}, job->get());
  if (!child) return std::unexpected(child.error());
  // Only the child holds the write ends now, so the reads end when it and its tree are gone.
  output->write.reset();
  error->write.reset();
  null_input.reset();

  ProcessOutput result;
  bool timed_out = false;
  {
    std::jthread error_reader([&] { result.standard_error = read_to_end(error->read.get()); });
    std::jthread output_reader([&] { result.standard_output = read_to_end(output->read.get()); });
    timed_out = ::WaitForSingleObject(child->get(), wait_milliseconds(bound)) == WAIT_TIMEOUT;
    // Whatever the child left running goes too, and with it the last writers of its output.
    ::TerminateJobObject(job->get(), kKilled);
    ::WaitForSingleObject(child->get(), INFINITE);
  }
  if (timed_out) return std::unexpected(static_cast<DWORD>(ERROR_TIMEOUT));
  DWORD exit_code = 0;
  if (!::GetExitCodeProcess(child->get(), &exit_code)) return std::unexpected(::GetLastError());
  result.exit_code = static_cast<int>(exit_code);
  return result;
}

}  // namespace quorvane::platform
