#pragma once

#include <chrono>
#include <cstddef>
#include <filesystem>

namespace quorvane::testing {

// Waits until at least `count` requests are blocked waiting for the lock on the file at `path`,
// whichever processes or threads they come from; false when that has not happened within
// `limit`. A test waits on this, not on time, before it checks that a waiter still waits.
// Windows shows no waiters: there it waits until the file is locked by someone, which proves
// less, since a waiter may not have asked yet.
[[nodiscard]] bool wait_for_lock_waiters(const std::filesystem::path& path, std::size_t count,
                                         std::chrono::milliseconds limit = std::chrono::seconds(120));

}  // namespace quorvane::testing
