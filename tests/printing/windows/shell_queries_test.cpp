#include <windows.h>

#include <gtest/gtest.h>

#include <functional>

#include "platform/process_runner.h"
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

// The queries run the powershell.exe beside this test executable, found before the one in the
// system folders; every start of it also checks its arguments, its input and its console.
class ShellQueries : public ::testing::Test {
 protected:
  FullStandardInput input_;
  PowerShellAnswers answers_;
};

TEST_F(ShellQueries, PrinterListReadsWhatTheShellPrints) {
  for (const auto& row : testing::printer_list_cases()) {
    // A shell that cannot be started is the process runner's own test.
    if (!row.printers || !row.ports) continue;
    answers_.answer(PrinterQueryKind::SystemPrinters, *row.printers);
    answers_.answer(PrinterQueryKind::PairedSerialPorts, *row.ports);
    auto listed = list_printers();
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
    EXPECT_EQ(list_paired_p21(), row.expected) << row.description;
    EXPECT_EQ(answers_.take_calls(), "ports\n") << row.description;
  }
}

testing::ProgramRun run_hidden(const std::vector<std::string>& arguments) {
  auto output = platform::run_process("powershell.exe", arguments);
  if (!output) return {"", output.error(), -1};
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
      return testing::run_program_with_input(QUORVANE_POWERSHELL_DOUBLE, printer_query, input, {});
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

}  // namespace
}  // namespace quorvane
