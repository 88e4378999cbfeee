#pragma once

#include <cstdint>

namespace quorvane::json {

// A number as the reader met it: an integer without a minus sign is unsigned, one with a minus
// sign signed, and everything else (fraction, exponent, -0, integers beyond 64 bits) a double.
struct Number {
  enum class Kind { Unsigned, Signed, Double };

  Kind kind = Kind::Unsigned;
  std::uint64_t u = 0;
  std::int64_t i = 0;
  double d = 0.0;

  static Number unsigned_integer(std::uint64_t value) { return {Kind::Unsigned, value, 0, 0.0}; }
  static Number signed_integer(std::int64_t value) { return {Kind::Signed, 0, value, 0.0}; }
  static Number real(double value) { return {Kind::Double, 0, 0, value}; }

  bool operator==(const Number&) const = default;
};

// The nearest single-precision value: integers are rounded from their exact value, doubles by
// rounding the double; magnitudes beyond the single-precision range become infinite.
[[nodiscard]] float to_f32(const Number& number);
[[nodiscard]] float to_f32(double value);

}  // namespace quorvane::json
