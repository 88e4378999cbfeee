#pragma once

#include <string>
#include <vector>

namespace quorvane {

enum class ProgramRole { Register, Unregister, NativeHost, Desktop };

// Chooses the role from every argument, the program's own path included: the registration
// switches win, then the host switch or an extension origin, else the desktop role.
[[nodiscard]] ProgramRole select_role(const std::vector<std::string>& arguments);

// Runs the role that the command line selects and returns the process exit code.
[[nodiscard]] int run_program(int argc, char** argv);

}  // namespace quorvane
