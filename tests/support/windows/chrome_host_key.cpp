#include "support/chrome_host_key.h"

namespace quorvane::testing {

ProgramRun run_system_reg(const std::vector<std::string>& arguments) {
  return run_program_with_input("C:\\windows\\system32\\reg.exe", arguments, "", {});
}

std::optional<std::string> chrome_host_key_value() {
  const ProgramRun query = run_system_reg({"query", kChromeHostKey, "/ve"});
  if (query.exit_code != 0) return std::nullopt;
  return query.standard_output;
}

void delete_chrome_host_key() { run_system_reg({"delete", kChromeHostKey, "/f"}); }

}  // namespace quorvane::testing
