#pragma once

#include <string_view>

namespace quorvane::platform {

// Writes every byte of `bytes` to standard error. With no standard error, or one that fails,
// the rest is dropped: there is nowhere left to report it.
void write_standard_error(std::string_view bytes);

}  // namespace quorvane::platform
