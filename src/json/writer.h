#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "json/value.h"

namespace quorvane::json {

// A compact writer appending to a string; commas and colons are its business. The caller keeps
// the calls balanced (every begin has its end, a key precedes every member value).
class Writer {
 public:
  explicit Writer(std::string& out) : out_(out) {}

  void begin_object();
  void end_object();
  void key(std::string_view name);
  void begin_array();
  void end_array();

  void string(std::string_view text);
  void null();
  void boolean(bool value);
  void unsigned_integer(std::uint64_t value);
  void signed_integer(std::int64_t value);
  void real32(float value);   // shortest single-precision text; non-finite as null
  void real64(double value);  // shortest double text; non-finite as null
  void optional_string(const std::optional<std::string>& text);  // absent -> null
  void value(const Value& value);                                // keys in byte order

 private:
  void before_value();

  std::string& out_;
  std::vector<bool> has_items_;  // one entry per open array or object
  bool after_key_ = false;
};

[[nodiscard]] std::string to_compact(const Value& value);
// Two-space indent, "key": value, "[]" and "{}" when empty, no final line feed.
[[nodiscard]] std::string to_pretty(const Value& value);

}  // namespace quorvane::json
