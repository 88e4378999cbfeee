#pragma once

#include <string>

namespace quorvane {

// The family that the generic sans-serif class stands for on this system.
[[nodiscard]] std::string sans_serif_family_name();

}  // namespace quorvane
