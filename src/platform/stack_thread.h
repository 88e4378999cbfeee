#pragma once

#include <cstddef>
#include <expected>
#include <functional>
#include <string>

namespace quorvane::platform {

// The stack that the application's context is created on.
inline constexpr std::size_t kContextThreadStackSize = 8 * 1024 * 1024;

// Runs `work` on a new thread with a stack of `stack_size` bytes and the name `name` (at most 15
// bytes), and waits for it. Fails with the system's error text when the thread cannot start.
[[nodiscard]] std::expected<void, std::string> run_on_thread_with_stack(
    std::size_t stack_size, const char* name, const std::function<void()>& work);

}  // namespace quorvane::platform
