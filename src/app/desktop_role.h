#pragma once

#include "app/cannot_start.h"

namespace quorvane {

// The desktop role: the registration refreshed, then the desktop application run from its
// module, its context made on a thread of its own with an 8 MiB stack and its event loop on this
// thread. Returns the exit code: 0 after "Quit", kCannotStartExitCode when it cannot start, with
// the reason on standard error and handed to `notice`.
[[nodiscard]] int run_desktop_role(const CannotStartNotice& notice);

}  // namespace quorvane
