/*
 * Checks a timestamp's shape only: digits and separators at fixed places, an optional fraction and
 * a literal +00:00 offset, so a value such as month 13 still passes.
 */
#include "support/rfc3339.h"

#include <algorithm>

namespace quorvane::testing {

bool is_rfc3339_utc(std::string_view text) {
  constexpr std::string_view kShape = "dddd-dd-ddTdd:dd:dd";
  // The 19 characters of date and time plus the 6 of the offset make 25, the shortest text
  // accepted.
  if (text.size() < kShape.size() + 6 || !text.ends_with("+00:00")) {
    return false;
  }
  const auto digit = [](char c) { return c >= '0' && c <= '9'; };
  for (std::size_t i = 0; i < kShape.size(); ++i) {
    if (kShape[i] == 'd' ? !digit(text[i]) : text[i] != kShape[i]) {
      return false;
    }
  }
  const std::string_view fraction = text.substr(kShape.size(), text.size() - kShape.size() - 6);
  if (fraction.empty()) {
    return true;
  }
  // In "…:55.123+00:00" the fraction is ".123", so digits is 3; a lone "." gives 0 and is refused.
  const std::size_t digits = fraction.size() - 1;
  return fraction[0] == '.' && (digits == 3 || digits == 6 || digits == 9) &&
         std::all_of(fraction.begin() + 1, fraction.end(), digit);
}

}  // namespace quorvane::testing
