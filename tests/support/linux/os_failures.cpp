/*
 * Supplies the Linux error texts that tests expect for a missing file or folder, a folder opened
 * as a file and a vanished pipe reader, each built from its errno code.
 */
#include "support/os_failures.h"

#include <cerrno>

#include "base/os_error.h"

namespace quorvane::testing {

std::string missing_file_text() { return os_error_text(ENOENT); }
std::string missing_folder_text() { return os_error_text(ENOENT); }
std::string folder_opened_as_file_text() { return os_error_text(EISDIR); }
std::string reader_gone_text() { return os_error_text(EPIPE); }
std::string platform_name() { return "linux"; }

}  // namespace quorvane::testing
