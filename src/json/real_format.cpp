/*
 * Writes a float or double as the shortest decimal text that reads back as the same value.
 * to_chars in scientific form supplies the shortest digits. append_real strips the point to get a
 * bare digit string and parses the exponent. lay_out then writes plain or exponent form, depending
 * on a range of decimal exponents chosen per precision.
 */
#include "json/real_format.h"

#include <charconv>
#include <cmath>
#include <cstdlib>
#include <string_view>
#include <system_error>

namespace quorvane::json {
namespace {

// Lays out shortest digits `digits` (no point, no leading zero unless the value is zero) whose
// first digit has decimal exponent `exponent`.
void lay_out(std::string& out, bool negative, std::string_view digits, int exponent, int plain_min,
             int plain_max) {
  if (negative) out += '-';
  if (exponent >= plain_min && exponent <= plain_max) {
    if (exponent >= 0) {
      // This is the count of digits before the point: "15" with exponent 3 gives "1500.0", and
      // "12345" with exponent 1 gives "12.345".
      const auto integral = static_cast<std::size_t>(exponent) + 1;
      if (digits.size() <= integral) {
        out += digits;
        out.append(integral - digits.size(), '0');
        out += ".0";
      } else {
        out += digits.substr(0, integral);
        out += '.';
        out += digits.substr(integral);
      }
    } else {
      // "25" with exponent -3 gives "0.0025".
      out += "0.";
      out.append(static_cast<std::size_t>(-exponent - 1), '0');
      out += digits;
    }
    return;
  }
  // "15" with exponent 20 gives "1.5e+20".
  out += digits[0];
  if (digits.size() > 1) {
    out += '.';
    out += digits.substr(1);
  }
  out += 'e';
  out += exponent < 0 ? '-' : '+';
  out += std::to_string(std::abs(exponent));
}

template <class Real>
void append_real(std::string& out, Real value, int plain_min, int plain_max) {
  if (!std::isfinite(value)) {
    out += "null";
    return;
  }
  // Scientific form of the shortest round-trip digits: "d[.ddd]e±xx".
  char buffer[64];
  // The sign comes from signbit rather than from the digits, so -0.0 keeps it and is written
  // "-0.0".
  const auto magnitude = std::fabs(value);
  const auto result =
      std::to_chars(buffer, buffer + sizeof buffer, magnitude, std::chars_format::scientific);
  const std::string_view text(buffer, static_cast<std::size_t>(result.ptr - buffer));
  const auto e = text.find('e');
  std::string digits;
  digits.reserve(e);
  for (char c : text.substr(0, e)) {
    if (c != '.') digits += c;
  }
  int exponent = 0;
  const auto exponent_text = text.substr(e + 1);
  const char* first = exponent_text.data();
  // from_chars does not accept a leading '+', so it is skipped.
  if (*first == '+') ++first;
  std::from_chars(first, exponent_text.data() + exponent_text.size(), exponent);
  lay_out(out, std::signbit(value), digits, exponent, plain_min, plain_max);
}

}  // namespace

void append_real32(std::string& out, float value) { append_real(out, value, -6, 12); }

void append_real64(std::string& out, double value) { append_real(out, value, -5, 15); }

}  // namespace quorvane::json
