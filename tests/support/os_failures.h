#pragma once

#include <string>

namespace quorvane::testing {

// The system's texts, as os_error_text writes them, for the failures that the tests provoke.
[[nodiscard]] std::string missing_file_text();           // a file that is not there
[[nodiscard]] std::string missing_folder_text();         // a file in a folder that is not there
[[nodiscard]] std::string folder_opened_as_file_text();  // a folder opened as a file
[[nodiscard]] std::string reader_gone_text();            // a write to a pipe nobody reads

// The diagnostics file's name for this system.
[[nodiscard]] std::string platform_name();

}  // namespace quorvane::testing
