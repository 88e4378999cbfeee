/*
 * Turns writer-style calls into a Value by keeping a stack of open arrays and objects. Each
 * finished scalar or closed container goes into the innermost open one, or becomes the result when
 * none is open; take hands that result over.
 */
#include "json/value_builder.h"

#include <cmath>
#include <utility>

namespace quorvane::json {

// In an object the member is filed under the key set last. Because of insert_or_assign, a repeated
// key keeps only its later value.
void ValueBuilder::add(Value value) {
  if (open_.empty()) {
    result_ = std::move(value);
    return;
  }
  Open& top = open_.back();
  if (top.container.is_array()) {
    top.container.as_array().push_back(std::move(value));
  } else {
    top.container.as_object().insert_or_assign(std::move(top.key), std::move(value));
  }
}

// The container is moved off the stack before add, so it lands in its parent rather than in
// itself.
void ValueBuilder::close() {
  Value finished = std::move(open_.back().container);
  open_.pop_back();
  add(std::move(finished));
}

void ValueBuilder::begin_object() { open_.push_back({Value::object({}), {}}); }

void ValueBuilder::end_object() { close(); }

// Only stores the name; the member is filed when its value arrives through add.
void ValueBuilder::key(std::string_view name) { open_.back().key = name; }

void ValueBuilder::begin_array() { open_.push_back({Value::array({}), {}}); }

void ValueBuilder::end_array() { close(); }

void ValueBuilder::string(std::string_view text) { add(Value::string(std::string(text))); }

void ValueBuilder::null() { add(Value::null()); }

void ValueBuilder::boolean(bool value) { add(Value::boolean(value)); }

void ValueBuilder::unsigned_integer(std::uint64_t value) { add(Value::unsigned_integer(value)); }

void ValueBuilder::signed_integer(std::int64_t value) { add(Value::signed_integer(value)); }

void ValueBuilder::real32(float value) {
  add(std::isfinite(value) ? Value::real(static_cast<double>(value)) : Value::null());
}

void ValueBuilder::real64(double value) {
  add(std::isfinite(value) ? Value::real(value) : Value::null());
}

void ValueBuilder::optional_string(const std::optional<std::string>& text) {
  add(Value::optional_string(text));
}

Value ValueBuilder::take() { return std::exchange(result_, Value::null()); }

}  // namespace quorvane::json
