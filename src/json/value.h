#pragma once

#include <cstdint>
#include <expected>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "json/error.h"
#include "json/number.h"

namespace quorvane::json {

// A generic JSON value. Objects hold one value a key, kept in byte order of the keys; reading
// text, a later duplicate replaces the earlier one. Numbers keep their kind.
class Value {
 public:
  using Array = std::vector<Value>;
  using Object = std::map<std::string, Value, std::less<>>;
  enum class Kind { Null, Boolean, Number, String, Array, Object };

  Value() = default;  // null
  static Value null() { return {}; }
  static Value boolean(bool value);
  static Value unsigned_integer(std::uint64_t value);
  static Value signed_integer(std::int64_t value);
  static Value real(double value);  // a non-finite value is written as null
  static Value number(const Number& value);
  static Value string(std::string value);
  static Value array(Array value);
  static Value object(Object value);
  static Value optional_string(const std::optional<std::string>& value);  // absent -> null

  [[nodiscard]] Kind kind() const;
  [[nodiscard]] bool is_null() const { return kind() == Kind::Null; }
  [[nodiscard]] bool is_bool() const { return kind() == Kind::Boolean; }
  [[nodiscard]] bool is_number() const { return kind() == Kind::Number; }
  [[nodiscard]] bool is_string() const { return kind() == Kind::String; }
  [[nodiscard]] bool is_array() const { return kind() == Kind::Array; }
  [[nodiscard]] bool is_object() const { return kind() == Kind::Object; }

  // Each accessor requires the matching kind.
  [[nodiscard]] bool as_bool() const { return std::get<bool>(data_); }
  [[nodiscard]] const Number& as_number() const { return std::get<Number>(data_); }
  [[nodiscard]] const std::string& as_string() const { return std::get<std::string>(data_); }
  [[nodiscard]] const Array& as_array() const { return std::get<Array>(data_); }
  [[nodiscard]] Array& as_array() { return std::get<Array>(data_); }
  [[nodiscard]] const Object& as_object() const { return std::get<Object>(data_); }
  [[nodiscard]] Object& as_object() { return std::get<Object>(data_); }

  // The member named `key` of an object; null for another kind or a missing key.
  [[nodiscard]] const Value* find(std::string_view key) const;

  bool operator==(const Value&) const = default;

 private:
  std::variant<std::monostate, bool, Number, std::string, Array, Object> data_;
};

// Reads one whole text (only white space may follow) into a value; errors carry positions.
[[nodiscard]] std::expected<Value, Error> parse_value(std::string_view text);

}  // namespace quorvane::json
