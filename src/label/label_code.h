#pragma once

#include <string_view>

namespace quorvane {

// One ASCII capital letter followed by one or more ASCII digits; no length limit.
[[nodiscard]] bool is_valid_label_code(std::string_view code);

}  // namespace quorvane
