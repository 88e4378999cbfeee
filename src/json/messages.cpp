/*
 * Builds the typed readers' error messages as position-free texts. They name the found value
 * through describe and put field and variant names in backticks.
 */
#include "json/messages.h"

#include <string>

namespace quorvane::json {
namespace {

Error message(std::string text) { return Error{std::move(text), std::nullopt}; }

std::string backticked(std::string_view name) {
  std::string out = "`";
  out += name;
  out += '`';
  return out;
}

}  // namespace

Error invalid_type(const Found& found, std::string_view expected) {
  return message("invalid type: " + describe(found) + ", expected " + std::string(expected));
}

Error invalid_value(const Found& found, std::string_view expected) {
  return message("invalid value: " + describe(found) + ", expected " + std::string(expected));
}

Error invalid_length(std::size_t length, std::string_view expected) {
  return message("invalid length " + std::to_string(length) + ", expected " +
                 std::string(expected));
}

// Example: missing_field("code") gives "missing field `code`".
Error missing_field(std::string_view name) { return message("missing field " + backticked(name)); }

Error duplicate_field(std::string_view name) {
  return message("duplicate field " + backticked(name));
}

Error unknown_variant(std::string_view name, std::string_view expected) {
  return message("unknown variant " + backticked(name) + ", expected " + std::string(expected));
}

std::string elements_in_sequence(std::size_t count) {
  // A count of one is singular: 1 gives "1 element in sequence", 3 gives "3 elements in sequence".
  if (count == 1) return "1 element in sequence";
  return std::to_string(count) + " elements in sequence";
}

}  // namespace quorvane::json
