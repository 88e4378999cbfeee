#include <windows.h>
#include <tlhelp32.h>

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>

#include "base/os_error.h"
#include "base/windows/unique_handle.h"
#include "platform/windows/child_process.h"
#include "platform/windows/shell_printer_queries.h"
#include "printing/paired_p21.h"
#include "printing/printer_list.h"
#include "printing/printer_list_cases.h"
#include "printing/printer_query_scripts.h"
#include "support/host_process.h"
#include "support/powershell_answers.h"

namespace quorvane {
namespace {

using platform::PrinterQueryKind;
using testing::PowerShellAnswers;

// This process's standard input replaced, for the scope, by a pipe that holds bytes and stays
// open: a query that inherited it instead of getting the null device would read them.
class FullStandardInput {
 public:
  FullStandardInput() : saved_(::GetStdHandle(STD_INPUT_HANDLE)) {
    SECURITY_ATTRIBUTES inherit{sizeof(SECURITY_ATTRIBUTES), nullptr, TRUE};
    if (!::CreatePipe(&read_, &write_, &inherit, 0)) return;
    DWORD written = 0;
    ::WriteFile(write_, "not for the shell", 17, &written, nullptr);
    ::SetStdHandle(STD_INPUT_HANDLE, read_);
  }
  ~FullStandardInput() {
    ::SetStdHandle(STD_INPUT_HANDLE, saved_);
    if (read_ != nullptr) ::CloseHandle(read_);
    if (write_ != nullptr) ::CloseHandle(write_);
  }
  FullStandardInput(const FullStandardInput&) = delete;
  FullStandardInput& operator=(const FullStandardInput&) = delete;

 private:
  HANDLE saved_;
  HANDLE read_ = nullptr;
  HANDLE write_ = nullptr;
};

namespace fs = std::filesystem;

const fs::path kShellDouble = QUORVANE_POWERSHELL_DOUBLE;

// The queries run the stand-in shell that the test points them at; every start of it also checks
// its arguments, its input and its console.
class ShellQueries : public ::testing::Test {
 protected:
  FullStandardInput input_;
  PowerShellAnswers answers_;
  std::unique_ptr<platform::PrinterQueries> queries_ =
      platform::shell_printer_queries(kShellDouble, platform::kPrinterQueryBound);
};

TEST_F(ShellQueries, PrinterListReadsWhatTheShellPrints) {
  for (const auto& row : testing::printer_list_cases()) {
    // A shell that cannot be started is the process runner's own test.
    if (!row.printers || !row.ports) continue;
    answers_.answer(PrinterQueryKind::SystemPrinters, *row.printers);
    answers_.answer(PrinterQueryKind::PairedSerialPorts, *row.ports);
    auto listed = list_printers(*queries_);
    EXPECT_EQ(listed, row.expected)
        << row.description << ": " << (listed ? "a list" : listed.error().text());
    EXPECT_EQ(answers_.take_calls(), row.expected ? "printers\nports\n" : "printers\n")
        << row.description;
  }
}

TEST_F(ShellQueries, PairedPortsReadWhatTheShellPrints) {
  for (const auto& row : testing::paired_port_cases()) {
    if (!row.output) continue;
    answers_.answer(PrinterQueryKind::PairedSerialPorts, *row.output);
    EXPECT_EQ(list_paired_p21(*queries_), row.expected) << row.description;
    EXPECT_EQ(answers_.take_calls(), "ports\n") << row.description;
  }
}

testing::ProgramRun run_hidden(const std::vector<std::string>& arguments) {
  auto output = platform::run_hidden_process(kShellDouble, arguments);
  if (!output) return {"", os_error_text(static_cast<int>(output.error())), -1};
  return {output->standard_output, output->standard_error, output->exit_code};
}

// The checks above are only as good as the double's own: it refuses every start that is not
// exactly the queries'.
TEST_F(ShellQueries, TheShellDoubleRefusesAnyOtherStart) {
  const std::vector<std::string> printer_query = {"-NoProfile", "-NonInteractive", "-Command",
                                                  std::string(testing::kExpectedPrinterScript)};
  std::string one_quote_less(testing::kExpectedPairedPortScript);
  one_quote_less.erase(one_quote_less.find('\''), 1);
  const auto hidden = [](std::vector<std::string> arguments) {
    return [arguments] { return run_hidden(arguments); };
  };
  // The test helper starts programs without the hidden flag, with the input given here.
  const auto shown = [&printer_query](std::string input) {
    return [&printer_query, input] {
      return testing::run_program_with_input(kShellDouble, printer_query, input, {});
    };
  };
  struct Row {
    const char* description;
    std::function<testing::ProgramRun()> start;
    std::string refusal;
  };
  const Row rows[] = {
      {"another script", hidden({"-NoProfile", "-NonInteractive", "-Command", "Get-Date"}),
       "the script is neither query's: Get-Date"},
      {"a script that lost a quote",
       hidden({"-NoProfile", "-NonInteractive", "-Command", one_quote_less}),
       "the script is neither query's: " + one_quote_less},
      {"the script split in two",
       hidden({"-NoProfile", "-NonInteractive", "-Command", "[Console]::OutputEncoding=", "x"}),
       "the arguments are not -NoProfile -NonInteractive -Command and a script"},
      {"input that is not empty", shown("bytes"), "standard input is not empty"},
  };
  for (const Row& row : rows) {
    const testing::ProgramRun run = row.start();
    EXPECT_EQ(run.exit_code, 90) << row.description;
    EXPECT_EQ(run.standard_error, "powershell.exe test double: " + row.refusal + "\n")
        << row.description;
    EXPECT_EQ(answers_.take_calls(), "refused: " + row.refusal + "\n") << row.description;
  }
  const testing::ProgramRun without_hidden_flag = shown("")();
  EXPECT_EQ(without_hidden_flag.exit_code, 90);
  EXPECT_TRUE(without_hidden_flag.standard_error.starts_with(
      "powershell.exe test double: the console is not the shell's own"))
      << without_hidden_flag.standard_error;
  EXPECT_TRUE(answers_.take_calls().starts_with("refused: the console is not the shell's own"));
}

// The processes whose program lies in `folder`, once each has had a generous while to end: a
// killed one ends at once, one left running never does.
std::vector<std::wstring> still_running_from(const fs::path& folder) {
  std::vector<std::wstring> running;
  UniqueHandle snapshot(::CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0));
  if (!snapshot.valid()) {
    ADD_FAILURE() << "no process list: " << last_os_error_text();
    return running;
  }
  PROCESSENTRY32W entry{};
  entry.dwSize = sizeof entry;
  for (BOOL more = ::Process32FirstW(snapshot.get(), &entry); more; more = ::Process32NextW(snapshot.get(), &entry)) {
    UniqueHandle process(
        ::OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION | SYNCHRONIZE, FALSE, entry.th32ProcessID));
    if (!process.valid()) continue;
    std::wstring image(MAX_PATH, L'\0');
    DWORD length = static_cast<DWORD>(image.size());
    if (!::QueryFullProcessImageNameW(process.get(), 0, image.data(), &length)) continue;
    image.resize(length);
    std::error_code ignored;
    if (!fs::equivalent(fs::path(image).parent_path(), folder, ignored)) continue;
    if (::WaitForSingleObject(process.get(), 30'000) != WAIT_OBJECT_0) running.push_back(image);
  }
  return running;
}

// A shell stuck in a query (WMI does hang on damaged systems) is ended at the bound together
// with the process it started; the printer list fails with the time-out, the port list is empty.
TEST_F(ShellQueries, AShellThatNeverEndsIsEndedAtTheBoundWithWhatItStarted) {
  // A copy of the stand-in of this test's own, so that only its processes are looked for.
  testing::TempDir own;
  const fs::path shell = own.path() / "powershell.exe";
  fs::copy_file(kShellDouble, shell);
  const auto bounded = platform::shell_printer_queries(shell, std::chrono::seconds(10));
  const std::vector<PrinterEntry> office = {{"Office", "Office", true}};
  answers_.answer(PrinterQueryKind::SystemPrinters, {0, R"({"Name":"Office","Default":true})", ""});

  answers_.hang(PrinterQueryKind::PairedSerialPorts);
  EXPECT_EQ(list_paired_p21(*bounded), std::vector<PairedP21>{});
  EXPECT_EQ(still_running_from(own.path()), std::vector<std::wstring>{}) << "after the port list";
  const auto without_ports = list_printers(*bounded);
  ASSERT_TRUE(without_ports) << without_ports.error().text();
  EXPECT_EQ(*without_ports, office);
  EXPECT_EQ(still_running_from(own.path()), std::vector<std::wstring>{}) << "after the printer list";

  answers_.hang(PrinterQueryKind::SystemPrinters);
  const auto failed = list_printers(*bounded);
  ASSERT_FALSE(failed);
  EXPECT_EQ(failed.error().text(), "unable to enumerate printers: " + os_error_text(ERROR_TIMEOUT));
  EXPECT_EQ(still_running_from(own.path()), std::vector<std::wstring>{}) << "after the failed list";
}

}  // namespace
}  // namespace quorvane
