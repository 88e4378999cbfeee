#pragma once

#include <string_view>

namespace quorvane {

// Whether a system printer can be reached by this name: it holds no control character (U+0000 to
// U+001F, U+007F). The spooler takes its names as texts ending at the first NUL, so such a name
// would reach the print server cut short and print on another printer; print servers do not give
// their queues such names. The C1 controls (U+0080 to U+009F) pass: the print server accepts them
// in queue names, and they cut nothing.
[[nodiscard]] bool is_reachable_printer_name(std::string_view name);

}  // namespace quorvane
