#pragma once

#include <expected>
#include <memory>
#include <string>
#include <vector>

namespace quorvane::platform {

// The per-user registry of the browser's native-messaging hosts, driven with the system registry
// tool's own arguments:
//   add <key> /ve /t REG_SZ /d <manifest path> /f
//   delete <key> /f
// where <key> is the browser's HKCU\Software\Google\Chrome\NativeMessagingHosts\<host name>
// (reg.exe takes any key of the user's, which lets tests use keys of their own). The answer is the
// tool's exit code (0 success, 1 failure), or the errno value when the tool cannot be started.
class RegistryTool {
 public:
  virtual ~RegistryTool() = default;
  [[nodiscard]] virtual std::expected<int, int> run(const std::vector<std::string>& arguments) const = 0;
};

// The machine's own registration of native-messaging hosts.
[[nodiscard]] std::unique_ptr<RegistryTool> system_registry_tool();

}  // namespace quorvane::platform
