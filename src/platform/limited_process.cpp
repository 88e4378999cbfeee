#include "platform/limited_process.h"

// What every system's limited process shares; the process itself is in linux/ or windows/.
namespace quorvane::platform {

std::expected<LimitedProcessEnd, std::string> run_limited_process(
    const std::filesystem::path& program, std::span<const std::uint8_t> input,
    const ProcessLimits& limits) {
  auto process = LimitedProcess::start(program, input, limits);
  if (!process) return std::unexpected(process.error());
  return process->finish();
}

}  // namespace quorvane::platform
