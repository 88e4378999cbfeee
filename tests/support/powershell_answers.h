#pragma once

#include <filesystem>
#include <map>
#include <string>
#include <string_view>

#include "platform/printer_queries.h"
#include "support/temp_dir.h"

namespace quorvane::testing {

// The Windows tests' stand-in for the system's powershell.exe: in-process queries are pointed at
// it, and the real executable finds it where the system's shell is in the tests' Wine prefix. It
// answers each query with what the test laid down in a folder named by this variable (read by the
// stand-in only), and writes one line per start to the folder's calls log. With no folder named,
// it answers as a machine with no printers and nothing paired: with nothing at all.
inline constexpr const char* kPowerShellAnswersVariable = "QUORVANE_POWERSHELL_ANSWERS";
inline constexpr std::string_view kCallsLog = "calls.log";
// The log line of a start that was not what the printer queries ask for begins with this.
inline constexpr std::string_view kRefusedCall = "refused: ";

// The names of a query's answer files: "<name>.exit" (the exit code in decimal, 0 when missing),
// "<name>.stdout" and "<name>.stderr" (the bytes to write, nothing when missing). The name is
// also the query's line in the calls log. A file "<name>.hang" makes the query hang instead, with
// a child process that hangs too, after the log line "<name> hangs".
inline constexpr std::string_view kPrinterQueryName = "printers";
inline constexpr std::string_view kPortQueryName = "ports";

// An answers folder of the test's own, named in this process's environment for its scope, so
// that the programs this process starts pass it on.
class PowerShellAnswers {
 public:
  PowerShellAnswers();

  // What the query of `kind` answers from now on.
  void answer(platform::PrinterQueryKind kind, const platform::ProcessOutput& output) const;
  // The query of `kind` never ends from now on.
  void hang(platform::PrinterQueryKind kind) const;
  // The calls log since the last call: "printers\n", "ports\n" or "refused: <why>\n" per start.
  [[nodiscard]] std::string take_calls() const;
  [[nodiscard]] const std::filesystem::path& folder() const { return folder_.path(); }

 private:
  TempDir folder_;
  EnvScope variable_;
};

}  // namespace quorvane::testing
