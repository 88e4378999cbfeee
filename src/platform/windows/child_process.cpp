#include "platform/windows/child_process.h"

#include <thread>

#include "base/windows/unique_handle.h"
#include "base/windows/wide_text.h"
#include "platform/windows/command_line.h"

namespace quorvane::platform {
namespace {

constexpr DWORD kCreateNoWindow = 0x08000000;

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

}  // namespace

std::expected<ProcessOutput, DWORD> run_hidden_process(const std::string& program,
                                                       const std::vector<std::string>& arguments) {
  const auto wide_program = wide_from_utf8(program);
  if (!wide_program) return std::unexpected(static_cast<DWORD>(ERROR_NO_UNICODE_TRANSLATION));
  auto line = command_line(*wide_program, arguments);
  if (!line) return std::unexpected(static_cast<DWORD>(ERROR_NO_UNICODE_TRANSLATION));

  SECURITY_ATTRIBUTES inherit{sizeof(SECURITY_ATTRIBUTES), nullptr, TRUE};
  UniqueHandle null_input(::CreateFileW(L"NUL", GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                        &inherit, OPEN_EXISTING, 0, nullptr));
  if (!null_input.valid()) return std::unexpected(::GetLastError());
  auto output = inheritable_pipe();
  if (!output) return std::unexpected(output.error());
  auto error = inheritable_pipe();
  if (!error) return std::unexpected(error.error());

  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  startup.dwFlags = STARTF_USESTDHANDLES;
  startup.hStdInput = null_input.get();
  startup.hStdOutput = output->write.get();
  startup.hStdError = error->write.get();
  PROCESS_INFORMATION process{};
  // The program is looked up as the system does: beside this executable first, then the
  // system folders and the search path.
  if (!::CreateProcessW(nullptr, line->data(), nullptr, nullptr, TRUE, kCreateNoWindow, nullptr,
                        nullptr, &startup, &process)) {
    return std::unexpected(::GetLastError());
  }
  UniqueHandle child(process.hProcess);
  ::CloseHandle(process.hThread);
  // Only the child holds the write ends now, so the reads end when it does.
  output->write.reset();
  error->write.reset();
  null_input.reset();

  ProcessOutput result;
  {
    std::jthread error_reader([&] { result.standard_error = read_to_end(error->read.get()); });
    result.standard_output = read_to_end(output->read.get());
  }
  ::WaitForSingleObject(child.get(), INFINITE);
  DWORD exit_code = 0;
  ::GetExitCodeProcess(child.get(), &exit_code);
  result.exit_code = static_cast<int>(exit_code);
  return result;
}

}  // namespace quorvane::platform
