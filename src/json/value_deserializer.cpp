/*
 * Reads typed data out of a referenced generic Value, which must outlive the deserializer. Each
 * method checks the value's kind, fails with invalid_type describing what was found, and otherwise
 * converts the content. Sequences and records wrap each element or member in a child deserializer
 * and pass it to the caller's reader or visitor, so nesting recurses through these same methods.
 */
#include "json/value_deserializer.h"

#include <string>

#include "json/messages.h"

namespace quorvane::json {

// The switch covers every kind; the final return serves only a kind value outside the enum.
Found found_of(const Value& node) {
  switch (node.kind()) {
    case Value::Kind::Null: return Found::null();
    case Value::Kind::Boolean: return Found::of_bool(node.as_bool());
    case Value::Kind::Number: return Found::of_number(node.as_number());
    case Value::Kind::String: return Found::of_string(node.as_string());
    case Value::Kind::Array: return Found::sequence();
    case Value::Kind::Object: return Found::map();
  }
  return Found::null();
}

std::expected<std::string, Error> ValueDeserializer::read_string(std::string_view expected) {
  if (!value_.is_string()) return std::unexpected(invalid_type(found_of(value_), expected));
  return value_.as_string();
}

std::expected<std::optional<std::string>, Error> ValueDeserializer::read_optional_string(
    std::string_view expected) {
  // Null means absent; anything else must be a string.
  if (value_.is_null()) return std::nullopt;
  return read_string(expected);
}

std::expected<bool, Error> ValueDeserializer::read_bool(std::string_view expected) {
  if (!value_.is_bool()) return std::unexpected(invalid_type(found_of(value_), expected));
  return value_.as_bool();
}

std::expected<float, Error> ValueDeserializer::read_f32(std::string_view expected) {
  if (!value_.is_number()) return std::unexpected(invalid_type(found_of(value_), expected));
  return to_f32(value_.as_number());
}

std::expected<std::uint64_t, Error> ValueDeserializer::read_unsigned(std::uint64_t max,
                                                                     std::string_view expected) {
  // number_to_unsigned checks that the number is an integer no larger than `max`.
  if (!value_.is_number()) return std::unexpected(invalid_type(found_of(value_), expected));
  return number_to_unsigned(value_.as_number(), max, expected);
}

std::expected<void, Error> ValueDeserializer::read_seq(std::string_view expected,
                                                       const ElementReader& element) {
  if (!value_.is_array()) return std::unexpected(invalid_type(found_of(value_), expected));
  // The first element whose reader fails stops the loop, and its error is returned as is.
  for (const Value& item : value_.as_array()) {
    ValueDeserializer sub(item);
    if (auto ok = element(sub); !ok) return ok;
  }
  return {};
}

std::expected<void, Error> ValueDeserializer::read_record(std::string_view expected,
                                                          RecordVisitor& visitor) {
  if (value_.is_array()) {
    const auto& items = value_.as_array();
    const std::size_t count = visitor.field_count();
    for (std::size_t index = 0; index < count; ++index) {
      // A short array fails at the first missing index. Three fields and two items give
      // invalid_length(2, ...) with the visitor's text, after fields 0 and 1 were already read.
      if (index >= items.size()) {
        return std::unexpected(invalid_length(index, visitor.short_array_expected()));
      }
      ValueDeserializer sub(items[index]);
      if (auto ok = visitor.field(index, sub); !ok) return ok;
    }
    // Extra items fail only after every field was read: five items for three fields give
    // invalid_length(5, ...).
    if (items.size() > count) {
      return std::unexpected(invalid_length(items.size(), "fewer elements in array"));
    }
    return {};
  }
  if (value_.is_object()) {
    // Members come in byte order of their keys, not in text order. The visitor may reject a name
    // with an error, and a name it answers with no index is skipped.
    for (const auto& [name, member] : value_.as_object()) {
      auto field = visitor.key(name);
      if (!field) return std::unexpected(field.error());
      if (!*field) continue;
      ValueDeserializer sub(member);
      if (auto ok = visitor.field(**field, sub); !ok) return ok;
    }
    return visitor.end_object();
  }
  return std::unexpected(invalid_type(found_of(value_), expected));
}

}  // namespace quorvane::json
