/*
 * Builds generic values through factories that each set one variant alternative, answers kind and
 * member queries, and parses one whole text through the shared reader.
 */
#include "json/value.h"

#include <utility>

#include "json/reader.h"

namespace quorvane::json {

Value Value::boolean(bool value) {
  Value v;
  v.data_ = value;
  return v;
}

Value Value::unsigned_integer(std::uint64_t value) { return number(Number::unsigned_integer(value)); }

Value Value::signed_integer(std::int64_t value) { return number(Number::signed_integer(value)); }

Value Value::real(double value) { return number(Number::real(value)); }

Value Value::number(const Number& value) {
  Value v;
  v.data_ = value;
  return v;
}

Value Value::string(std::string value) {
  Value v;
  v.data_ = std::move(value);
  return v;
}

Value Value::array(Array value) {
  Value v;
  v.data_ = std::move(value);
  return v;
}

Value Value::object(Object value) {
  Value v;
  v.data_ = std::move(value);
  return v;
}

Value Value::optional_string(const std::optional<std::string>& value) {
  return value ? string(*value) : null();
}

// The variant's alternatives are declared in the same order as Kind, so the index converts
// directly: index 0, the empty state, is Null, and index 5 is Object.
Value::Kind Value::kind() const { return static_cast<Kind>(data_.index()); }

const Value* Value::find(std::string_view key) const {
  if (!is_object()) return nullptr;
  const auto& members = as_object();
  // The transparent comparator lets a string_view key be looked up without building a string.
  const auto it = members.find(key);
  return it == members.end() ? nullptr : &it->second;
}

std::expected<Value, Error> parse_value(std::string_view text) {
  Reader reader(text);
  auto value = reader.read_value();
  if (!value) return value;
  // A value followed by anything but white space fails with the error from finish.
  if (auto end = reader.finish(); !end) return std::unexpected(end.error());
  return value;
}

}  // namespace quorvane::json
