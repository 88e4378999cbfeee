#include "platform/browser_registry.h"

#include "platform/windows/child_process.h"

namespace quorvane::platform {
namespace {

class RegExe final : public RegistryTool {
 public:
  std::expected<int, int> run(const std::vector<std::string>& arguments) const override {
    auto output = run_hidden_process("reg.exe", arguments);
    if (!output) return std::unexpected(static_cast<int>(output.error()));
    return output->exit_code;
  }
};

}  // namespace

std::unique_ptr<RegistryTool> system_registry_tool() { return std::make_unique<RegExe>(); }

}  // namespace quorvane::platform
