/*
 * Runs a program on Windows with standard input, output and error as pipes, and collects its
 * output and exit code. run_child builds the command line from UTF-8 arguments, while
 * run_program_with_command_line takes one as it stands. Both go through run_line, which builds the
 * environment block, starts the process with the child's pipe ends inherited, and then feeds input
 * on one thread, drains error on another and drains output on the calling thread.
 */
#include "support/child_run.h"
#include "support/windows/command_line_run.h"

#include <windows.h>

#include <chrono>
#include <cwctype>
#include <stdexcept>
#include <thread>
#include <utility>

#include "platform/windows/child_pipe.h"
#include "platform/windows/command_line.h"

namespace quorvane::testing {
namespace {

// The first call, with no buffer, measures the UTF-16 length and the second fills a buffer of that
// size; empty text returns early because a zero length would read as a failure.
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
  // Keys are upper-cased names, so an override of "Path" replaces "PATH"; each value keeps the
  // whole "NAME=value" entry in its own case.
  std::map<std::wstring, std::wstring> values;
  wchar_t* strings = ::GetEnvironmentStringsW();
  for (const wchar_t* entry = strings; *entry != L'\0'; entry += std::wcslen(entry) + 1) {
    const std::wstring text(entry);
    // The search starts at index 1 so a '=' at the start of a name, which Windows environment
    // entries can have, is not taken as the separator; entries with no later '=' are dropped.
    const auto eq = text.find(L'=', 1);
    if (eq != std::wstring::npos) values[upper(text.substr(0, eq))] = text;
  }
  ::FreeEnvironmentStringsW(strings);
  for (const auto& [name, value] : overrides) {
    // An empty override removes the variable, and any other value replaces or adds it.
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
  // Each entry ends in a NUL and one more NUL ends the block.
  block += L'\0';
  return block;
}

platform::Pipe make_pipe(platform::ChildEnd child_end) {
  auto pipe = platform::child_pipe(child_end);
  if (!pipe) throw std::runtime_error("CreatePipe failed");
  return std::move(*pipe);
}

ProgramRun run_line(const std::filesystem::path& program, std::wstring line, const std::string& input,
                    const std::map<std::string, std::string>& environment, bool close_output,
                    bool close_error) {
  // Each pipe gives the child one end (read for input, write for the outputs); make_pipe throws if
  // a pipe cannot be made.
  platform::Pipe in = make_pipe(platform::ChildEnd::Read);
  platform::Pipe out = make_pipe(platform::ChildEnd::Write);
  platform::Pipe err = make_pipe(platform::ChildEnd::Write);
  std::wstring block = environment_block(environment);

  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  startup.dwFlags = STARTF_USESTDHANDLES;
  startup.hStdInput = in.read.get();
  startup.hStdOutput = out.write.get();
  startup.hStdError = err.write.get();
  PROCESS_INFORMATION process{};
  // TRUE lets the child inherit the handles set in startup; the line is passed as a writable
  // buffer because CreateProcessW may change it.
  const BOOL started = ::CreateProcessW(program.c_str(), line.data(), nullptr, nullptr, TRUE,
                                        CREATE_UNICODE_ENVIRONMENT, block.data(), nullptr, &startup,
                                        &process);
  // The parent closes its copies of the child's ends at once, whether or not the start worked; if
  // this process kept a write end, the reads below would never see the output end.
  in.read.reset();
  out.write.reset();
  err.write.reset();
  if (!started) throw std::runtime_error("CreateProcessW failed");
  ::CloseHandle(process.hThread);
  // Closing a read end before the child writes lets a test see how the child behaves when nobody
  // reads that output.
  if (close_output) out.read.reset();
  if (close_error) err.read.reset();

  // Feed the input and drain both outputs together, so that no pipe fills up.
  ProgramRun result;
  {
    // The input goes in pieces of at most 64 KiB, and the pipe is closed when all of it is written
    // or a write fails, so the child sees the end of input.
    std::jthread writer([&] {
      std::size_t written = 0;
      while (written < input.size()) {
        DWORD n = 0;
        const auto piece = static_cast<DWORD>(std::min<std::size_t>(input.size() - written, 65536));
        if (!::WriteFile(in.write.get(), input.data() + written, piece, &n, nullptr)) break;
        written += n;
      }
      in.write.reset();
    });
    // Reading error on its own thread while this thread reads output keeps either pipe from
    // filling up and blocking the child.
    std::jthread error_reader([&] {
      if (err.read.valid()) result.standard_error = platform::read_to_end(err.read.get());
    });
    if (out.read.valid()) result.standard_output = platform::read_to_end(out.read.get());
    // Only a child that hangs meets this, far above what a run takes on a busy machine.
    if (::WaitForSingleObject(process.hProcess, 120'000) != WAIT_OBJECT_0) {
      ::TerminateProcess(process.hProcess, 137);
    }
  }
  // The jthreads were joined at the end of the block above, so both reads are over before these
  // handles are released.
  out.read.reset();
  err.read.reset();
  DWORD code = 0;
  ::GetExitCodeProcess(process.hProcess, &code);
  ::CloseHandle(process.hProcess);
  // A child stopped by the guard reports 137, the code given to TerminateProcess.
  result.exit_code = static_cast<int>(code);
  return result;
}

}  // namespace

ProgramRun run_child(const std::filesystem::path& program, const std::vector<std::string>& arguments,
                     const std::string& input, const std::map<std::string, std::string>& environment,
                     const std::string& program_name, bool close_output, bool close_error) {
  // A non-empty program_name replaces the program's path as the first word of the line, so the
  // child can be shown another name than the file it runs from.
  auto line = platform::command_line(program_name.empty() ? program.native() : wide(program_name),
                                     arguments);
  // command_line gives nothing when an argument cannot be converted, and that becomes an exception
  // here.
  if (!line) throw std::runtime_error("an argument is not UTF-8");
  return run_line(program, std::move(*line), input, environment, close_output, close_error);
}

ProgramRun run_program_with_command_line(const std::filesystem::path& program,
                                         std::wstring command_line, const std::string& input,
                                         const std::map<std::string, std::string>& environment) {
  return run_line(program, std::move(command_line), input, environment, false, false);
}

}  // namespace quorvane::testing
