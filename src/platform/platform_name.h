#pragma once

#include <string_view>

namespace quorvane::platform {

// The name of the operating system the program runs on, as the diagnostics file states it.
[[nodiscard]] std::string_view platform_name();

}  // namespace quorvane::platform
