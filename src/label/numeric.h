#pragma once

#include <cmath>
#include <cstdint>
#include <limits>

// Single-precision label arithmetic: rounding half away from zero and saturating conversions
// (NaN gives 0, values beyond the range give its nearest end).
namespace quorvane::label_math {

[[nodiscard]] inline float round_half_away(float v) { return std::round(v); }

template <typename Int>
[[nodiscard]] Int saturate(double v) {
  if (std::isnan(v)) return 0;
  // Compare in double: the range ends of 64-bit integers are exact powers of two there.
  if (v <= static_cast<double>(std::numeric_limits<Int>::min())) {
    return std::numeric_limits<Int>::min();
  }
  if (v >= static_cast<double>(std::numeric_limits<Int>::max())) {
    return std::numeric_limits<Int>::max();
  }
  return static_cast<Int>(v);
}

[[nodiscard]] inline std::uint32_t to_u32(float v) { return saturate<std::uint32_t>(v); }
[[nodiscard]] inline std::int32_t to_s32(float v) { return saturate<std::int32_t>(v); }
[[nodiscard]] inline std::int64_t to_s64(float v) { return saturate<std::int64_t>(v); }

// Unsigned subtraction that stops at 0.
[[nodiscard]] inline std::uint32_t sub_floor0(std::uint32_t a, std::uint32_t b) {
  return a > b ? a - b : 0;
}

}  // namespace quorvane::label_math
