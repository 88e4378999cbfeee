/*
 * Gives the Windows texts for the provoked failures by passing the matching system error codes to
 * os_error_text; a folder opened as a file shows as access denied, and a write to a pipe nobody
 * reads as ERROR_NO_DATA.
 */
#include "support/os_failures.h"

#include <windows.h>

#include "base/os_error.h"

namespace quorvane::testing {

std::string missing_file_text() { return os_error_text(ERROR_FILE_NOT_FOUND); }
std::string missing_folder_text() { return os_error_text(ERROR_PATH_NOT_FOUND); }
std::string folder_opened_as_file_text() { return os_error_text(ERROR_ACCESS_DENIED); }
std::string reader_gone_text() { return os_error_text(ERROR_NO_DATA); }
std::string platform_name() { return "windows"; }

}  // namespace quorvane::testing
