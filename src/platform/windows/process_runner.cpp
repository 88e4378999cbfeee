#include "platform/process_runner.h"

#include "base/os_error.h"
#include "platform/windows/child_process.h"

namespace quorvane::platform {

std::expected<ProcessOutput, std::string> run_process(const std::string& program,
                                                      const std::vector<std::string>& arguments) {
  auto output = run_hidden_process(program, arguments);
  if (!output) return std::unexpected(os_error_text(static_cast<int>(output.error())));
  return std::move(*output);
}

}  // namespace quorvane::platform
