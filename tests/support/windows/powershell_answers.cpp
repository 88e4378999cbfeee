#include "support/powershell_answers.h"

#include <fstream>
#include <system_error>

#include "support/file_text.h"

namespace quorvane::testing {
namespace {

namespace fs = std::filesystem;

void write_file(const fs::path& path, std::string_view bytes) {
  // Truncation replaces any earlier answer in the file; a failed write is not reported.
  std::ofstream(path, std::ios::binary | std::ios::trunc).write(bytes.data(),
                                                                 static_cast<std::streamsize>(bytes.size()));
}

// Every kind other than SystemPrinters maps to the ports query.
std::string query_name(platform::PrinterQueryKind kind) {
  return std::string(kind == platform::PrinterQueryKind::SystemPrinters ? kPrinterQueryName : kPortQueryName);
}

}  // namespace

// folder_ is declared before variable_, so the folder exists when its path is put into the
// environment, and the variable is restored before the folder is removed.
PowerShellAnswers::PowerShellAnswers()
    : variable_(kPowerShellAnswersVariable, folder_.path().string().c_str()) {}

void PowerShellAnswers::answer(platform::PrinterQueryKind kind,
                               const platform::ProcessOutput& output) const {
  const std::string name = query_name(kind);
  // All three files are written each time, so an empty output still overwrites an earlier answer's
  // stdout or stderr.
  write_file(folder() / (name + ".exit"), std::to_string(output.exit_code));
  write_file(folder() / (name + ".stdout"), output.standard_output);
  write_file(folder() / (name + ".stderr"), output.standard_error);
}

void PowerShellAnswers::hang(platform::PrinterQueryKind kind) const {
  // Only the file's presence counts, so it is left empty.
  write_file(folder() / (query_name(kind) + ".hang"), "");
}

std::string PowerShellAnswers::take_calls() const {
  const fs::path log = folder() / kCallsLog;
  std::string calls = read_file_text(log);
  std::error_code ignored;
  // Removing the log after reading it makes the next call return only the starts that came later.
  fs::remove(log, ignored);
  return calls;
}

}  // namespace quorvane::testing
