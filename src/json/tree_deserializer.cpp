// Typed reading from an already parsed tree: a buffered `Content` or a generic `Value`. Both
// share one implementation; they differ only in the node type and the text for an array that
// is longer than the record.
#include <string>

#include "json/content_deserializer.h"
#include "json/describe.h"
#include "json/messages.h"
#include "json/value_deserializer.h"

namespace quorvane::json {
namespace {

// Maps a node's kind to the description that error messages use for what was found. Scalars carry
// their content, arrays and objects only their shape. The switch covers every kind, so the final
// return is reached only for a kind value outside the enum.
template <class Node>
Found found_of_node(const Node& node) {
  switch (node.kind()) {
    case Node::Kind::Null: return Found::null();
    case Node::Kind::Boolean: return Found::of_bool(node.as_bool());
    case Node::Kind::Number: return Found::of_number(node.as_number());
    case Node::Kind::String: return Found::of_string(node.as_string());
    case Node::Kind::Array: return Found::sequence();
    case Node::Kind::Object: return Found::map();
  }
  return Found::null();
}

// Holds the reading rules once for any node type. `Node` must offer the kind tests and accessors
// used here, and `Sub` is the deserializer built over a child node and handed to element and field
// readers, so nested values follow the same rules. Every reader checks the kind first; on a
// mismatch it fails with invalid_type, naming what was found and `expected`.
template <class Node, class Sub>
struct Tree {
  static std::expected<std::string, Error> read_string(const Node& node, std::string_view expected) {
    if (!node.is_string()) return std::unexpected(invalid_type(found_of_node(node), expected));
    return node.as_string();
  }

  // A null node reads as absent; any other node must be a string and fails just as read_string
  // would.
  static std::expected<std::optional<std::string>, Error> read_optional_string(
      const Node& node, std::string_view expected) {
    if (node.is_null()) return std::nullopt;
    return read_string(node, expected);
  }

  static std::expected<bool, Error> read_bool(const Node& node, std::string_view expected) {
    if (!node.is_bool()) return std::unexpected(invalid_type(found_of_node(node), expected));
    return node.as_bool();
  }

  // Any number kind is accepted; to_f32 does the conversion to single precision.
  static std::expected<float, Error> read_f32(const Node& node, std::string_view expected) {
    if (!node.is_number()) return std::unexpected(invalid_type(found_of_node(node), expected));
    return to_f32(node.as_number());
  }

  // Only the kind is checked here. number_to_unsigned decides whether the number fits within
  // 0..`max` and builds that error itself.
  static std::expected<std::uint64_t, Error> read_unsigned(const Node& node, std::uint64_t max,
                                                           std::string_view expected) {
    if (!node.is_number()) return std::unexpected(invalid_type(found_of_node(node), expected));
    return number_to_unsigned(node.as_number(), max, expected);
  }

  // Elements are read in order, each through its own `Sub`. The first failing element ends the
  // loop and its error is returned unchanged, so later elements stay unread.
  static std::expected<void, Error> read_seq(const Node& node, std::string_view expected,
                                             const ElementReader& element) {
    if (!node.is_array()) return std::unexpected(invalid_type(found_of_node(node), expected));
    for (const Node& item : node.as_array()) {
      Sub sub(item);
      if (auto ok = element(sub); !ok) return ok;
    }
    return {};
  }

  // An array gives fields by position, an object by member name. With field_count 3, two items
  // fail at index 2 with the visitor's short-array text. Five items fail only after all three
  // fields were read, as invalid_length(5, `long_array_expected`).
  static std::expected<void, Error> read_record(const Node& node, std::string_view expected,
                                                RecordVisitor& visitor,
                                                std::string_view long_array_expected) {
    if (node.is_array()) {
      const auto& items = node.as_array();
      const std::size_t count = visitor.field_count();
      for (std::size_t index = 0; index < count; ++index) {
        if (index >= items.size()) {
          return std::unexpected(invalid_length(index, visitor.short_array_expected()));
        }
        Sub sub(items[index]);
        if (auto ok = visitor.field(index, sub); !ok) return ok;
      }
      if (items.size() > count) {
        return std::unexpected(invalid_length(items.size(), long_array_expected));
      }
      return {};
    }
    if (node.is_object()) {
      // The visitor maps each name to a field index or rejects it with an error. It may also
      // return no index, and then the member is passed over unread.
      for (const auto& [name, member] : node.as_object()) {
        auto field = visitor.key(name);
        if (!field) return std::unexpected(field.error());
        if (!*field) continue;
        Sub sub(member);
        if (auto ok = visitor.field(**field, sub); !ok) return ok;
      }
      // Reached only after every member was visited without error; its result is the record's
      // result.
      return visitor.end_object();
    }
    return std::unexpected(invalid_type(found_of_node(node), expected));
  }
};

using ContentTree = Tree<Content, ContentDeserializer>;
using ValueTree = Tree<Value, ValueDeserializer>;

}  // namespace

// Both overloads share found_of_node, so a buffered node and a generic value are described alike.
Found found_of(const Content& node) { return found_of_node(node); }
Found found_of(const Value& node) { return found_of_node(node); }

std::expected<std::string, Error> ContentDeserializer::read_string(std::string_view expected) {
  return ContentTree::read_string(content_, expected);
}
std::expected<std::optional<std::string>, Error> ContentDeserializer::read_optional_string(
    std::string_view expected) {
  return ContentTree::read_optional_string(content_, expected);
}
std::expected<bool, Error> ContentDeserializer::read_bool(std::string_view expected) {
  return ContentTree::read_bool(content_, expected);
}
std::expected<float, Error> ContentDeserializer::read_f32(std::string_view expected) {
  return ContentTree::read_f32(content_, expected);
}
std::expected<std::uint64_t, Error> ContentDeserializer::read_unsigned(std::uint64_t max,
                                                                       std::string_view expected) {
  return ContentTree::read_unsigned(content_, max, expected);
}
std::expected<void, Error> ContentDeserializer::read_seq(std::string_view expected,
                                                         const ElementReader& element) {
  return ContentTree::read_seq(content_, expected, element);
}
std::expected<void, Error> ContentDeserializer::read_record(std::string_view expected,
                                                            RecordVisitor& visitor) {
  // A too-long array is reported with a text that elements_in_sequence builds from the field
  // count.
  return ContentTree::read_record(content_, expected, visitor,
                                  elements_in_sequence(visitor.field_count()));
}

std::expected<std::string, Error> ValueDeserializer::read_string(std::string_view expected) {
  return ValueTree::read_string(value_, expected);
}
std::expected<std::optional<std::string>, Error> ValueDeserializer::read_optional_string(
    std::string_view expected) {
  return ValueTree::read_optional_string(value_, expected);
}
std::expected<bool, Error> ValueDeserializer::read_bool(std::string_view expected) {
  return ValueTree::read_bool(value_, expected);
}
std::expected<float, Error> ValueDeserializer::read_f32(std::string_view expected) {
  return ValueTree::read_f32(value_, expected);
}
std::expected<std::uint64_t, Error> ValueDeserializer::read_unsigned(std::uint64_t max,
                                                                     std::string_view expected) {
  return ValueTree::read_unsigned(value_, max, expected);
}
std::expected<void, Error> ValueDeserializer::read_seq(std::string_view expected,
                                                       const ElementReader& element) {
  return ValueTree::read_seq(value_, expected, element);
}
std::expected<void, Error> ValueDeserializer::read_record(std::string_view expected,
                                                          RecordVisitor& visitor) {
  // Here a too-long array always reports this fixed text, whatever the field count.
  return ValueTree::read_record(value_, expected, visitor, "fewer elements in array");
}

}  // namespace quorvane::json
