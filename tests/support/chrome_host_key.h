#pragma once

#include <optional>
#include <string>
#include <vector>

#include "support/host_process.h"

namespace quorvane::testing {

// The browser's native-messaging key of the host, as reg.exe names it.
inline constexpr const char* kChromeHostKey =
    "HKCU\\Software\\Google\\Chrome\\NativeMessagingHosts\\com.quorvane.host";

// Runs the system's own reg.exe with `arguments`.
ProgramRun run_system_reg(const std::vector<std::string>& arguments);

// The key's default value as reg.exe reports it, or nothing when the key is missing.
std::optional<std::string> chrome_host_key_value();

// Deletes the key, whether or not it is there.
void delete_chrome_host_key();

// The default value of `key` as reg.exe reports it, or nothing when the key is missing.
std::optional<std::string> registry_key_value(const std::string& key);

// A key of the test's own under HKCU\Software\QuorvaneTests, named at random, to register
// under instead of the browser's; it is deleted with everything below it at the end of the scope.
class TestRegistryKey {
 public:
  TestRegistryKey();
  ~TestRegistryKey();
  TestRegistryKey(const TestRegistryKey&) = delete;
  TestRegistryKey& operator=(const TestRegistryKey&) = delete;

  // The key to register under: <the test's key>\com.quorvane.host.
  [[nodiscard]] const std::string& host_key() const { return host_key_; }

 private:
  std::string root_;
  std::string host_key_;
};

}  // namespace quorvane::testing
