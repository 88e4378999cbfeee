#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace quorvane::platform {

// A command line for CreateProcessW: the program and each argument quoted so that the C
// runtime's argument parser gives them back unchanged. None when an argument is not UTF-8.
[[nodiscard]] std::optional<std::wstring> command_line(const std::wstring& program,
                                                       const std::vector<std::string>& arguments);

}  // namespace quorvane::platform
