#pragma once

#include <string_view>

namespace quorvane {

// Fixed when the program is built.
inline constexpr std::string_view kAppName = "Quorvane";
inline constexpr std::string_view kAppIdentifier = "com.quorvane.desktop";
inline constexpr std::string_view kAppVersion = "0.2.1";

}  // namespace quorvane
