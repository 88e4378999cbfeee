#pragma once

#include <string_view>

namespace quorvane::testing {

// "2026-12-15T04:59:55.123+00:00", with no fraction or 3, 6 or 9 fraction digits.
bool is_rfc3339_utc(std::string_view text);

}  // namespace quorvane::testing
