#pragma once

#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "support/host_process.h"

namespace quorvane::testing {

// One run of a program as host_process.h describes it, on this system's process calls.
ProgramRun run_child(const std::filesystem::path& program, const std::vector<std::string>& arguments,
                     const std::string& input, const std::map<std::string, std::string>& environment,
                     const std::string& program_name, bool close_output, bool close_error);

}  // namespace quorvane::testing
