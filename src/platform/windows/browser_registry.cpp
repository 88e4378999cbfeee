/*
 * Runs the registry tool as a hidden child process and reports its exit code. The tool's location
 * is resolved once, at construction, and kept as either a path or the system error code from that
 * lookup. Each run replays that lookup error, so a missing tool fails every call in the same way.
 */
#include "platform/browser_registry.h"

#include <utility>

#include "platform/windows/child_process.h"
#include "platform/windows/registry_tool.h"
#include "platform/windows/system_folder.h"

namespace quorvane::platform {
namespace {

class RegExe final : public RegistryTool {
 public:
  explicit RegExe(std::expected<std::filesystem::path, DWORD> tool) : tool_(std::move(tool)) {}

  std::expected<int, int> run(const std::vector<std::string>& arguments) const override {
    // Both lookup and start failures are system error codes, narrowed to int to fit the interface.
    if (!tool_) return std::unexpected(static_cast<int>(tool_.error()));
    auto output = run_hidden_process(*tool_, arguments);
    if (!output) return std::unexpected(static_cast<int>(output.error()));
    return output->exit_code;
  }

 private:
  std::expected<std::filesystem::path, DWORD> tool_;
};

}  // namespace

std::unique_ptr<RegistryTool> registry_tool_at(std::expected<std::filesystem::path, DWORD> tool) {
  return std::make_unique<RegExe>(std::move(tool));
}

std::unique_ptr<RegistryTool> system_registry_tool() {
  // The tool is taken only from the system folder, never found through the search path.
  return registry_tool_at(system_folder_path(kRegistryToolInSystemFolder));
}

}  // namespace quorvane::platform
