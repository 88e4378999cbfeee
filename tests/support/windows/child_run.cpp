#include "support/child_run.h"
#include "support/windows/command_line_run.h"

#include <windows.h>

#include <chrono>
#include <cwctype>
#include <stdexcept>
#include <thread>

#include "platform/windows/command_line.h"

namespace quorvane::testing {
namespace {

std::wstring wide(const std::string& text) {
  if (text.empty()) return {};
  const int n = ::MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), nullptr, 0);
  std::wstring out(static_cast<std::size_t>(n), L'\0');
  ::MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), out.data(), n);
  return out;
}

std::wstring upper(std::wstring text) {
  for (auto& c : text) c = static_cast<wchar_t>(std::towupper(c));
  return text;
}

// This process's environment with the overrides on top, as a block for CreateProcessW. Names
// compare without regard to case, as Windows compares them.
std::wstring environment_block(const std::map<std::string, std::string>& overrides) {
  std::map<std::wstring, std::wstring> values;
  wchar_t* strings = ::GetEnvironmentStringsW();
  for (const wchar_t* entry = strings; *entry != L'\0'; entry += std::wcslen(entry) + 1) {
    const std::wstring text(entry);
    const auto eq = text.find(L'=', 1);
    if (eq != std::wstring::npos) values[upper(text.substr(0, eq))] = text;
  }
  ::FreeEnvironmentStringsW(strings);
  for (const auto& [name, value] : overrides) {
    if (value.empty()) {
      values.erase(upper(wide(name)));
    } else {
      values[upper(wide(name))] = wide(name) + L"=" + wide(value);
    }
  }
  std::wstring block;
  for (const auto& [name, entry] : values) {
    block += entry;
    block += L'\0';
  }
  block += L'\0';
  return block;
}

struct Pipe {
  HANDLE read = nullptr;
  HANDLE write = nullptr;
};

// A pipe whose `child_end` the child inherits.
Pipe make_pipe(bool child_reads) {
  SECURITY_ATTRIBUTES inherit{sizeof(SECURITY_ATTRIBUTES), nullptr, TRUE};
  Pipe pipe;
  if (!::CreatePipe(&pipe.read, &pipe.write, &inherit, 0)) throw std::runtime_error("CreatePipe failed");
  ::SetHandleInformation(child_reads ? pipe.write : pipe.read, HANDLE_FLAG_INHERIT, 0);
  return pipe;
}

void close(HANDLE& handle) {
  if (handle != nullptr) ::CloseHandle(handle);
  handle = nullptr;
}

std::string read_all(HANDLE pipe) {
  std::string out;
  char buffer[65536];
  DWORD got = 0;
  while (::ReadFile(pipe, buffer, sizeof buffer, &got, nullptr) && got > 0) out.append(buffer, got);
  return out;
}

ProgramRun run_line(const std::filesystem::path& program, std::wstring line, const std::string& input,
                    const std::map<std::string, std::string>& environment, bool close_output,
                    bool close_error) {
  Pipe in = make_pipe(true);
  Pipe out = make_pipe(false);
  Pipe err = make_pipe(false);
  std::wstring block = environment_block(environment);

  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  startup.dwFlags = STARTF_USESTDHANDLES;
  startup.hStdInput = in.read;
  startup.hStdOutput = out.write;
  startup.hStdError = err.write;
  PROCESS_INFORMATION process{};
  const BOOL started = ::CreateProcessW(program.c_str(), line.data(), nullptr, nullptr, TRUE,
                                        CREATE_UNICODE_ENVIRONMENT, block.data(), nullptr, &startup,
                                        &process);
  close(in.read);
  close(out.write);
  close(err.write);
  if (!started) throw std::runtime_error("CreateProcessW failed");
  ::CloseHandle(process.hThread);
  if (close_output) close(out.read);
  if (close_error) close(err.read);

  // Feed the input and drain both outputs together, so that no pipe fills up.
  ProgramRun result;
  {
    std::jthread writer([&] {
      std::size_t written = 0;
      while (written < input.size()) {
        DWORD n = 0;
        const auto piece = static_cast<DWORD>(std::min<std::size_t>(input.size() - written, 65536));
        if (!::WriteFile(in.write, input.data() + written, piece, &n, nullptr)) break;
        written += n;
      }
      close(in.write);
    });
    std::jthread error_reader([&] {
      if (err.read != nullptr) result.standard_error = read_all(err.read);
    });
    if (out.read != nullptr) result.standard_output = read_all(out.read);
    // Only a child that hangs meets this, far above what a run takes on a busy machine.
    if (::WaitForSingleObject(process.hProcess, 120'000) != WAIT_OBJECT_0) {
      ::TerminateProcess(process.hProcess, 137);
    }
  }
  close(out.read);
  close(err.read);
  DWORD code = 0;
  ::GetExitCodeProcess(process.hProcess, &code);
  ::CloseHandle(process.hProcess);
  result.exit_code = static_cast<int>(code);
  return result;
}

}  // namespace

ProgramRun run_child(const std::filesystem::path& program, const std::vector<std::string>& arguments,
                     const std::string& input, const std::map<std::string, std::string>& environment,
                     const std::string& program_name, bool close_output, bool close_error) {
  auto line = platform::command_line(program_name.empty() ? program.native() : wide(program_name),
                                     arguments);
  if (!line) throw std::runtime_error("an argument is not UTF-8");
  return run_line(program, std::move(*line), input, environment, close_output, close_error);
}

ProgramRun run_program_with_command_line(const std::filesystem::path& program,
                                         std::wstring command_line, const std::string& input,
                                         const std::map<std::string, std::string>& environment) {
  return run_line(program, std::move(command_line), input, environment, false, false);
}

}  // namespace quorvane::testing
