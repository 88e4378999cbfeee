// A stand-in for Windows PowerShell in the Wine tests, built as powershell.exe. It checks that it
// was started the way the printer queries start the shell, then answers with what the test laid
// down (support/powershell_answers.h), or hangs, with a child of its own that hangs too. Any other
// start is refused: exit code 90, the reason on standard error and in the calls log.
#include <windows.h>
#include <shellapi.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "printing/printer_query_scripts.h"
#include "support/file_text.h"
#include "support/powershell_answers.h"

namespace {

namespace fs = std::filesystem;
using namespace quorvane::testing;

constexpr int kRefused = 90;
constexpr std::wstring_view kHangingChildArgument = L"--hang-as-child";

std::optional<std::string> utf8(const wchar_t* text) {
  const int length = static_cast<int>(std::wcslen(text));
  if (length == 0) return std::string();
  const int n = ::WideCharToMultiByte(CP_UTF8, WC_ERR_INVALID_CHARS, text, length, nullptr, 0,
                                      nullptr, nullptr);
  if (n <= 0) return std::nullopt;
  std::string out(static_cast<std::size_t>(n), '\0');
  ::WideCharToMultiByte(CP_UTF8, WC_ERR_INVALID_CHARS, text, length, out.data(), n, nullptr,
                        nullptr);
  return out;
}

// The arguments after the program's own name, or none when one is not Unicode text.
std::optional<std::vector<std::string>> arguments_of(int count, wchar_t** wide) {
  std::vector<std::string> arguments;
  for (int i = 1; i < count; ++i) {
    auto argument = utf8(wide[i]);
    if (!argument) return std::nullopt;
    arguments.push_back(std::move(*argument));
  }
  return arguments;
}

// The query that the arguments ask for, or why they ask for none.
std::string query_name(const std::vector<std::string>& arguments, std::string& refusal) {
  if (arguments.size() != 4 || arguments[0] != "-NoProfile" || arguments[1] != "-NonInteractive" ||
      arguments[2] != "-Command") {
    refusal = "the arguments are not -NoProfile -NonInteractive -Command and a script";
    return {};
  }
  if (arguments[3] == kExpectedPrinterScript) return std::string(kPrinterQueryName);
  if (arguments[3] == kExpectedPairedPortScript) return std::string(kPortQueryName);
  refusal = "the script is neither query's: " + arguments[3];
  return {};
}

// The queries' standard input is the null device: the first read ends the input.
std::optional<std::string> standard_input_fault() {
  const HANDLE input = ::GetStdHandle(STD_INPUT_HANDLE);
  if (input == nullptr || input == INVALID_HANDLE_VALUE) return "there is no standard input";
  char byte = 0;
  DWORD got = 0;
  if (::ReadFile(input, &byte, 1, &got, nullptr) && got > 0) return "standard input is not empty";
  return std::nullopt;
}

// Started hidden, the shell has a console of its own without a window; started without that
// flag from a console-less test it would have none, and from a console program it would share
// that program's console.
std::optional<std::string> console_fault() {
  DWORD processes[8];
  const DWORD attached = ::GetConsoleProcessList(processes, 8);
  if (attached == 1) return std::nullopt;
  return "the console is not the shell's own (" + std::to_string(attached) + " processes on it)";
}

void append_line(const fs::path& path, const std::string& line) {
  std::ofstream(path, std::ios::binary | std::ios::app) << line << '\n';
}

void write_all(DWORD which, const std::string& bytes) {
  const HANDLE handle = ::GetStdHandle(which);
  std::size_t written = 0;
  while (written < bytes.size()) {
    DWORD n = 0;
    if (!::WriteFile(handle, bytes.data() + written, static_cast<DWORD>(bytes.size() - written), &n,
                     nullptr) ||
        n == 0) {
      return;
    }
    written += n;
  }
}

// What a shell stuck in a query looks like from outside: it never ends, and neither does the
// process it started.
[[noreturn]] void hang(const fs::path& folder, const std::string& name) {
  std::wstring self(MAX_PATH, L'\0');
  self.resize(::GetModuleFileNameW(nullptr, self.data(), static_cast<DWORD>(self.size())));
  std::wstring line = L"powershell.exe " + std::wstring(kHangingChildArgument);
  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  PROCESS_INFORMATION child{};
  if (::CreateProcessW(self.c_str(), line.data(), nullptr, nullptr, FALSE, CREATE_NO_WINDOW, nullptr,
                       nullptr, &startup, &child)) {
    ::CloseHandle(child.hThread);
    ::CloseHandle(child.hProcess);
  }
  append_line(folder / kCallsLog, name + " hangs");
  for (;;) ::Sleep(INFINITE);
}

int refuse(const std::optional<fs::path>& folder, const std::string& reason) {
  if (folder) append_line(*folder / kCallsLog, std::string(kRefusedCall) + reason);
  write_all(STD_ERROR_HANDLE, "powershell.exe test double: " + reason + "\n");
  return kRefused;
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
  if (argc == 2 && std::wstring_view(argv[1]) == kHangingChildArgument) {
    for (;;) ::Sleep(INFINITE);
  }
  // Without an answers folder it answers as the shell of a machine with no printers and nothing
  // paired: nothing at all, which is also what Wine's own stub does.
  const char* folder_text = std::getenv(kPowerShellAnswersVariable);
  const std::optional<fs::path> folder =
      folder_text == nullptr ? std::nullopt : std::optional<fs::path>(folder_text);

  const auto arguments = arguments_of(argc, argv);
  if (!arguments) return refuse(folder, "an argument is not Unicode text");
  // The runtime's parser and the system's must agree on the arguments, as PowerShell's own
  // reading of its command line follows the same rules.
  int system_count = 0;
  wchar_t** system_parsed = ::CommandLineToArgvW(::GetCommandLineW(), &system_count);
  const auto system_arguments = arguments_of(system_count, system_parsed);
  ::LocalFree(system_parsed);
  if (system_arguments != arguments) {
    return refuse(folder, "the command line reads differently to the system's parser");
  }

  std::string refusal;
  const std::string name = query_name(*arguments, refusal);
  if (name.empty()) return refuse(folder, refusal);
  if (auto fault = standard_input_fault()) return refuse(folder, *fault);
  if (auto fault = console_fault()) return refuse(folder, *fault);

  if (!folder) return 0;
  if (fs::exists(*folder / (name + ".hang"))) hang(*folder, name);
  append_line(*folder / kCallsLog, name);
  write_all(STD_OUTPUT_HANDLE, read_file_text(*folder / (name + ".stdout")));
  write_all(STD_ERROR_HANDLE, read_file_text(*folder / (name + ".stderr")));
  const std::string code = read_file_text(*folder / (name + ".exit"));
  return code.empty() ? 0 : std::atoi(code.c_str());
}
