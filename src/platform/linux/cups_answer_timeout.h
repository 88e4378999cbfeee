#pragma once

#include <chrono>

namespace quorvane::platform {

// How long CUPS itself waits for the scheduler's answer.
inline constexpr std::chrono::milliseconds kCupsAnswerTimeout = std::chrono::seconds(60);

}  // namespace quorvane::platform
