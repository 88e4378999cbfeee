#pragma once

namespace quorvane {

// The desktop application: registration refresh, the context made on its own 8 MiB thread, then
// the event loop on this thread. Returns the exit code: 0 after "Quit", 101 when it cannot start.
[[nodiscard]] int run_desktop_role();

}  // namespace quorvane
