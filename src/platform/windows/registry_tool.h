#pragma once

#include <windows.h>

#include <expected>
#include <filesystem>
#include <memory>

#include "platform/browser_registry.h"

namespace quorvane::platform {

// The registry tool at `tool` (or, when it could not be located, failing with that error code).
// It is waited for without a time-out.
[[nodiscard]] std::unique_ptr<RegistryTool> registry_tool_at(std::expected<std::filesystem::path, DWORD> tool);

}  // namespace quorvane::platform
