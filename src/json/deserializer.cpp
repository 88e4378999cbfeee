/*
 * Supplies FieldTable's object-form bookkeeping, which tracks the fields met as bits of one 64-bit
 * mask, and the shared conversion of a parsed number to a bounded unsigned integer.
 */
#include "json/deserializer.h"

#include "json/describe.h"
#include "json/messages.h"

namespace quorvane::json {

std::expected<std::optional<std::size_t>, Error> FieldTable::key(std::string_view name) {
  for (std::size_t i = 0; i < fields_.size(); ++i) {
    if (fields_[i].name != name) continue;
    // Field i is bit i, so the third field is 1 << 2, which is 4; this is why at most 64 fields
    // fit.
    const std::uint64_t bit = std::uint64_t{1} << i;
    if ((seen_ & bit) != 0) return std::unexpected(duplicate_field(name));
    seen_ |= bit;
    return i;
  }
  // An unknown name is not an error here; the caller skips its value.
  return std::nullopt;
}

std::expected<void, Error> FieldTable::end_object() {
  for (std::size_t i = 0; i < fields_.size(); ++i) {
    // Fields are checked in declaration order, so the first required field that was not met names
    // the error.
    if (fields_[i].required && (seen_ & (std::uint64_t{1} << i)) == 0) {
      return std::unexpected(missing_field(fields_[i].name));
    }
  }
  return {};
}

std::expected<std::uint64_t, Error> number_to_unsigned(const Number& number, std::uint64_t max,
                                                       std::string_view expected) {
  switch (number.kind) {
    case Number::Kind::Unsigned:
      if (number.u <= max) return number.u;
      break;
    case Number::Kind::Signed:
      // A negative integer is an invalid value, just like one above max.
      if (number.i >= 0 && static_cast<std::uint64_t>(number.i) <= max) {
        return static_cast<std::uint64_t>(number.i);
      }
      break;
    case Number::Kind::Double:
      // Any floating point number, even 3.0, is an invalid type rather than an invalid value.
      return std::unexpected(invalid_type(Found::of_number(number), expected));
  }
  return std::unexpected(invalid_value(Found::of_number(number), expected));
}

}  // namespace quorvane::json
