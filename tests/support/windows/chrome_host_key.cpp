/*
 * Reads, deletes and scopes registry keys for the host's registration tests, each by running the
 * system's reg.exe as a child program.
 */
#include "support/chrome_host_key.h"

#include <random>

namespace quorvane::testing {

ProgramRun run_system_reg(const std::vector<std::string>& arguments) {
  return run_program_with_input("C:\\windows\\system32\\reg.exe", arguments, "", {});
}

std::optional<std::string> registry_key_value(const std::string& key) {
  const ProgramRun query = run_system_reg({"query", key, "/ve"});
  // A failed query, such as one for a key that is not there, gives nothing; otherwise the text
  // reg.exe printed for the key's default value.
  if (query.exit_code != 0) return std::nullopt;
  return query.standard_output;
}

std::optional<std::string> chrome_host_key_value() { return registry_key_value(kChromeHostKey); }

// The exit code is not looked at, so deleting a key that is not there passes quietly.
void delete_chrome_host_key() { run_system_reg({"delete", kChromeHostKey, "/f"}); }

TestRegistryKey::TestRegistryKey() {
  // Two random numbers give each object its own root under HKCU; the destructor deletes that root
  // with everything beneath it, host key included.
  std::random_device random;
  root_ = "HKCU\\Software\\QuorvaneTests\\" + std::to_string(random()) + "-" +
          std::to_string(random());
  host_key_ = root_ + "\\com.quorvane.host";
}

TestRegistryKey::~TestRegistryKey() { run_system_reg({"delete", root_, "/f"}); }

}  // namespace quorvane::testing
