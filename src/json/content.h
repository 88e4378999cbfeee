/*
 * Holds one parsed JSON value as a variant with named constructors, kind queries and checked
 * accessors. Arrays and objects hold Content directly, so a value is a tree that owns all its
 * children.
 */
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <variant>
#include <vector>

#include "json/number.h"

namespace quorvane::json {

// The buffered copy of one value as the request reader met it: objects keep their members in
// document order, duplicates included; numbers keep their kind.
class Content {
 public:
  using Array = std::vector<Content>;
  using Member = std::pair<std::string, Content>;
  using Object = std::vector<Member>;
  // The order must match the alternatives of data_, because kind() casts the variant index to
  // Kind: monostate at index 0 is Null, Object at index 5 is Object.
  enum class Kind { Null, Boolean, Number, String, Array, Object };

  // The default value holds monostate, which kind() reports as Null.
  Content() = default;  // null
  static Content null() { return {}; }
  static Content boolean(bool value);
  static Content number(const Number& value);
  static Content string(std::string value);
  static Content array(Array value);
  static Content object(Object value);

  [[nodiscard]] Kind kind() const;
  [[nodiscard]] bool is_null() const { return kind() == Kind::Null; }
  [[nodiscard]] bool is_bool() const { return kind() == Kind::Boolean; }
  [[nodiscard]] bool is_number() const { return kind() == Kind::Number; }
  [[nodiscard]] bool is_string() const { return kind() == Kind::String; }
  [[nodiscard]] bool is_array() const { return kind() == Kind::Array; }
  [[nodiscard]] bool is_object() const { return kind() == Kind::Object; }

  // Each accessor requires the matching kind.
  [[nodiscard]] bool as_bool() const { return std::get<bool>(data_); }
  // std::get throws std::bad_variant_access when the kind does not match.
  [[nodiscard]] const Number& as_number() const { return std::get<Number>(data_); }
  [[nodiscard]] const std::string& as_string() const { return std::get<std::string>(data_); }
  [[nodiscard]] const Array& as_array() const { return std::get<Array>(data_); }
  // The non-const overloads let a caller change elements or members in place.
  [[nodiscard]] Array& as_array() { return std::get<Array>(data_); }
  [[nodiscard]] const Object& as_object() const { return std::get<Object>(data_); }
  [[nodiscard]] Object& as_object() { return std::get<Object>(data_); }

  // Objects compare member by member in order, so the same members in another order are unequal.
  bool operator==(const Content&) const = default;

 private:
  std::variant<std::monostate, bool, Number, std::string, Array, Object> data_;
};

}  // namespace quorvane::json
