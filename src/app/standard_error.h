#pragma once

#include <string_view>

namespace quorvane {

// Writes `text` and a line feed to standard error. With no standard error the text is dropped.
void write_error_line(std::string_view text);

}  // namespace quorvane
