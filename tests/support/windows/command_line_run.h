#pragma once

#include <filesystem>
#include <map>
#include <string>

#include "support/host_process.h"

namespace quorvane::testing {

// run_program_with_input with the command line given as it stands, for what UTF-8 arguments
// cannot carry, such as an unpaired surrogate.
ProgramRun run_program_with_command_line(const std::filesystem::path& program,
                                         std::wstring command_line, const std::string& input,
                                         const std::map<std::string, std::string>& environment);

}  // namespace quorvane::testing
