#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "json/value.h"

namespace quorvane::json {

// Takes the same calls as `Writer` and builds a generic value from them, so that one list of a
// record's members serves both forms: the writer keeps the order of the calls, the value sorts
// its keys. The caller keeps the calls balanced and makes exactly one value at the top level.
class ValueBuilder {
 public:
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
  void real32(float value);   // widened exactly to double; non-finite as null
  void real64(double value);  // non-finite as null
  void optional_string(const std::optional<std::string>& text);  // absent -> null

  // The value built; the builder is empty afterwards.
  [[nodiscard]] Value take();

 private:
  struct Open {
    Value container;
    std::string key;  // the key of the next member, for an object
  };

  void add(Value value);
  void close();

  std::vector<Open> open_;
  Value result_;
};

// The value that `write` builds of `record`: the value form of a record written for either sink.
template <class Record>
[[nodiscard]] Value build_value(void (&write)(ValueBuilder&, const Record&), const Record& record) {
  ValueBuilder builder;
  write(builder, record);
  return builder.take();
}

}  // namespace quorvane::json
