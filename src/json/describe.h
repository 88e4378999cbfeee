#pragma once

#include <string>
#include <string_view>

#include "json/number.h"

namespace quorvane::json {

// A value found where another kind was expected, as the error messages name it.
struct Found {
  enum class Kind { Null, Boolean, Number, String, Sequence, Map };

  Kind kind = Kind::Null;
  bool boolean = false;
  Number number;
  std::string_view text;  // only for strings; must outlive the description

  static Found null() { return {}; }
  static Found of_bool(bool value) { return {Kind::Boolean, value, {}, {}}; }
  static Found of_number(const Number& value) { return {Kind::Number, false, value, {}}; }
  static Found of_string(std::string_view value) { return {Kind::String, false, {}, value}; }
  static Found sequence() { return {Kind::Sequence, false, {}, {}}; }
  static Found map() { return {Kind::Map, false, {}, {}}; }
};

// "null", "boolean `true`", "integer `5`", "floating point `1.5`", "string \"text\"",
// "sequence" or "map".
[[nodiscard]] std::string describe(const Found& found);

}  // namespace quorvane::json
