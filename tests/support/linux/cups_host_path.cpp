/*
 * Turns a path string into a filesystem path, unchanged.
 */
#include "support/cups_capture.h"

namespace quorvane::testing {

std::filesystem::path host_path(const std::string& path) { return path; }

}  // namespace quorvane::testing
