#pragma once

#include <cstddef>
#include <expected>
#include <optional>
#include <string>
#include <string_view>

#include "json/error.h"
#include "json/number.h"
#include "json/value.h"

namespace quorvane::json {

// The one tokenizer over a JSON text, with positions and the nesting budget. Every reader of the
// program (generic values, typed records, the request decoder) is built on these steps, so
// syntax texts and positions are the same everywhere.
//
// The point of an error is just after the last consumed byte; a byte the reader only looked at
// (`peek_error`) counts as consumed.
class Reader {
 public:
  static constexpr int kNestingBudget = 128;
  static constexpr int kEnd = -1;

  explicit Reader(std::string_view text) : text_(text) {}

  // Skips white space and returns the next byte (0..255), or kEnd. Nothing is consumed.
  [[nodiscard]] int peek();
  // Consumes the byte that `peek` returned.
  void advance() { ++offset_; }
  [[nodiscard]] std::size_t offset() const { return offset_; }
  [[nodiscard]] std::string_view text() const { return text_; }

  [[nodiscard]] Position position() const;  // at the point
  [[nodiscard]] Error error(std::string_view message) const;       // at the point
  [[nodiscard]] Error peek_error(std::string_view message) const;  // after the next byte
  // Gives `error` the current point unless it already has a position.
  [[nodiscard]] Error fix(Error error) const;

  // Spends one unit of the nesting budget before an opening bracket or brace is consumed.
  [[nodiscard]] std::expected<void, Error> enter();
  void leave() { ++remaining_depth_; }

  // After the first byte of true/false/null was consumed: the rest of the word.
  [[nodiscard]] std::expected<void, Error> parse_ident(std::string_view rest);
  // At '-' or a digit (nothing consumed): the whole number.
  [[nodiscard]] std::expected<Number, Error> parse_number();
  // After the opening quote: the unescaped text, a view into the input when it holds no escape,
  // else into `scratch`. The closing quote is consumed.
  [[nodiscard]] std::expected<std::string_view, Error> parse_string(std::string& scratch);

  // Member and element steps of an object or array whose opening byte was consumed. `first` is
  // true before the first call and updated. `next_member` returns the next member's name (read
  // as by `parse_string`, into `scratch` when escaped), nothing at '}' (not consumed);
  // `next_element` true when a value follows, false at ']' (not consumed).
  [[nodiscard]] std::expected<std::optional<std::string_view>, Error> next_member(
      bool& first, std::string& scratch);
  [[nodiscard]] std::expected<void, Error> parse_colon();
  [[nodiscard]] std::expected<bool, Error> next_element(bool& first);

  // Closing of an object or array read by a typed reader: the byte is consumed when it is the
  // closing one, otherwise the failure says what stood there.
  [[nodiscard]] std::expected<void, Error> close_object();
  [[nodiscard]] std::expected<void, Error> close_array();

  // Whole values, honouring the nesting budget.
  [[nodiscard]] std::expected<void, Error> skip_value();
  [[nodiscard]] std::expected<Value, Error> read_value();

  // After the top-level value: only space, tab, line feed and carriage return may follow.
  [[nodiscard]] std::expected<void, Error> finish();

  // For a typed reader that met `peek` where another kind was due: consumes a scalar whole (a
  // malformed one gives its syntax error) and returns "invalid type: ..., expected {expected}"
  // at the point after it; an array or object is not consumed.
  [[nodiscard]] Error peek_invalid_type(std::string_view expected);

 private:
  std::expected<void, Error> parse_escape(std::string& out);
  std::expected<unsigned, Error> parse_hex4();

  std::string_view text_;
  std::size_t offset_ = 0;
  int remaining_depth_ = kNestingBudget;
};

}  // namespace quorvane::json
