#pragma once

#include <cstdint>
#include <expected>
#include <filesystem>
#include <span>
#include <string>

#include "platform/limited_process.h"

namespace quorvane::testing {

// A limited child started and waited for in one call, for tests that have nothing to do while
// it runs.
inline std::expected<platform::LimitedProcessEnd, std::string> run_limited_process(
    const std::filesystem::path& program, std::span<const std::uint8_t> input,
    const platform::ProcessLimits& limits) {
  auto process = platform::LimitedProcess::start(program, input, limits);
  if (!process) return std::unexpected(process.error());
  return process->finish();
}

}  // namespace quorvane::testing
