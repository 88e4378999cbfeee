/*
 * Writes JSON text compactly by appending to a caller's string, and prettily for whole values.
 * before_value puts a separating comma in front of each value or key by tracking, per open
 * container, whether it already has an item; a value right after a key gets none. value walks a
 * generic value into the same calls, and to_pretty lays out arrays and objects itself while
 * scalars go to a fresh compact writer.
 */
#include "json/writer.h"

#include <string>

#include "json/escape.h"
#include "json/real_format.h"

namespace quorvane::json {

// For [1,2] the first value finds its flag false and only sets it; the second finds it true and
// writes the comma. A top-level value, with no container open, needs neither.
void Writer::before_value() {
  if (after_key_) {
    after_key_ = false;
    return;
  }
  if (has_items_.empty()) return;
  if (has_items_.back()) out_ += ',';
  has_items_.back() = true;
}

void Writer::begin_object() {
  before_value();
  out_ += '{';
  has_items_.push_back(false);
}

// Closing brackets skip before_value, so they never take a comma.
void Writer::end_object() {
  has_items_.pop_back();
  out_ += '}';
}

// The key takes the comma slot, and after_key_ makes the value that follows skip its own.
void Writer::key(std::string_view name) {
  before_value();
  append_quoted(out_, name);
  out_ += ':';
  after_key_ = true;
}

void Writer::begin_array() {
  before_value();
  out_ += '[';
  has_items_.push_back(false);
}

void Writer::end_array() {
  has_items_.pop_back();
  out_ += ']';
}

void Writer::string(std::string_view text) {
  before_value();
  append_quoted(out_, text);
}

void Writer::null() {
  before_value();
  out_ += "null";
}

void Writer::boolean(bool value) {
  before_value();
  out_ += value ? "true" : "false";
}

void Writer::unsigned_integer(std::uint64_t value) {
  before_value();
  out_ += std::to_string(value);
}

void Writer::signed_integer(std::int64_t value) {
  before_value();
  out_ += std::to_string(value);
}

void Writer::real32(float value) {
  before_value();
  append_real32(out_, value);
}

void Writer::real64(double value) {
  before_value();
  append_real64(out_, value);
}

void Writer::optional_string(const std::optional<std::string>& text) {
  if (text) {
    string(*text);
  } else {
    null();
  }
}

void Writer::value(const Value& value) {
  switch (value.kind()) {
    case Value::Kind::Null:
      null();
      return;
    case Value::Kind::Boolean:
      boolean(value.as_bool());
      return;
    case Value::Kind::Number: {
      const Number& number = value.as_number();
      // Each number is written in its own kind, so integers keep their exact digits instead of
      // passing through double.
      switch (number.kind) {
        case Number::Kind::Unsigned: unsigned_integer(number.u); return;
        case Number::Kind::Signed: signed_integer(number.i); return;
        case Number::Kind::Double: real64(number.d); return;
      }
      return;
    }
    case Value::Kind::String:
      string(value.as_string());
      return;
    case Value::Kind::Array:
      begin_array();
      for (const Value& element : value.as_array()) this->value(element);
      end_array();
      return;
    case Value::Kind::Object:
      begin_object();
      for (const auto& [name, member] : value.as_object()) {
        key(name);
        this->value(member);
      }
      end_object();
      return;
  }
}

std::string to_compact(const Value& value) {
  std::string out;
  Writer(out).value(value);
  return out;
}

namespace {

void indent(std::string& out, std::size_t depth) {
  out += '\n';
  out.append(depth * 2, ' ');
}

// Each level indents two spaces deeper. {"a":[1]} becomes {, then two spaces and "a": [, then four
// spaces and 1, then two spaces and ], then }.
void write_pretty(std::string& out, const Value& value, std::size_t depth) {
  switch (value.kind()) {
    case Value::Kind::Array: {
      const auto& elements = value.as_array();
      if (elements.empty()) {
        out += "[]";
        return;
      }
      out += '[';
      bool first = true;
      for (const Value& element : elements) {
        if (!first) out += ',';
        first = false;
        indent(out, depth + 1);
        write_pretty(out, element, depth + 1);
      }
      indent(out, depth);
      out += ']';
      return;
    }
    case Value::Kind::Object: {
      const auto& members = value.as_object();
      if (members.empty()) {
        out += "{}";
        return;
      }
      out += '{';
      bool first = true;
      for (const auto& [name, member] : members) {
        if (!first) out += ',';
        first = false;
        indent(out, depth + 1);
        append_quoted(out, name);
        out += ": ";
        write_pretty(out, member, depth + 1);
      }
      indent(out, depth);
      out += '}';
      return;
    }
    default:
      // The fresh writer has no open container, so it adds no comma; the loops above place the
      // separators.
      Writer(out).value(value);
      return;
  }
}

}  // namespace

std::string to_pretty(const Value& value) {
  std::string out;
  write_pretty(out, value, 0);
  return out;
}

}  // namespace quorvane::json
