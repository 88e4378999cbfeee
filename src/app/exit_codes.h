#pragma once

namespace quorvane {

// The process exit code of a program that cannot start: an argument that is not Unicode text, or
// a desktop application that cannot be built or run.
inline constexpr int kCannotStartExitCode = 101;

}  // namespace quorvane
