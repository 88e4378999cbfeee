#include "json/number.h"

#include <cmath>
#include <limits>

namespace quorvane::json {

float to_f32(double value) {
  constexpr double kMax = std::numeric_limits<float>::max();
  // Half a unit in the last place above the largest float: from there on, nearest is infinity.
  constexpr double kOverflow = kMax + 0x1p103;
  if (std::isfinite(value) && std::fabs(value) > kMax) {
    const float magnitude =
        std::fabs(value) >= kOverflow ? std::numeric_limits<float>::infinity() : static_cast<float>(kMax);
    return std::signbit(value) ? -magnitude : magnitude;
  }
  return static_cast<float>(value);
}

float to_f32(const Number& number) {
  switch (number.kind) {
    case Number::Kind::Unsigned:
      return static_cast<float>(number.u);
    case Number::Kind::Signed:
      return static_cast<float>(number.i);
    case Number::Kind::Double:
      break;
  }
  return to_f32(number.d);
}

}  // namespace quorvane::json
