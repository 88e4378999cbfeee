#pragma once

#include <cstddef>
#include <cstdint>
#include <expected>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>

#include "json/error.h"
#include "json/number.h"

namespace quorvane::json {

class Deserializer;

// Reads the fields of one record, in whichever form the source holds it.
class RecordVisitor {
 public:
  virtual ~RecordVisitor() = default;
  // Object form, a member name met: the field it selects, nothing to skip the member, or a
  // failure (a field given twice). Called before the member's value is read.
  virtual std::expected<std::optional<std::size_t>, Error> key(std::string_view name) = 0;
  // Reads field `index` from `value`.
  virtual std::expected<void, Error> field(std::size_t index, Deserializer& value) = 0;
  // Object form, after the last member: the missing-field check.
  virtual std::expected<void, Error> end_object() = 0;
  // Array form: the number of elements, and the expected text when fewer are given.
  [[nodiscard]] virtual std::size_t field_count() const = 0;
  [[nodiscard]] virtual std::string_view short_array_expected() const = 0;
};

// One field of a record with a fixed member list.
struct RecordField {
  std::string_view name;
  bool required = true;
};

// The object-form bookkeeping shared by every record: exact name match, a repeated field is
// "duplicate field", the first required field in declaration order that did not occur is
// "missing field". At most 64 fields.
class FieldTable : public RecordVisitor {
 public:
  FieldTable(std::span<const RecordField> fields, std::string_view short_array_expected)
      : fields_(fields), short_array_expected_(short_array_expected) {}

  std::expected<std::optional<std::size_t>, Error> key(std::string_view name) override;
  std::expected<void, Error> end_object() override;
  [[nodiscard]] std::size_t field_count() const override { return fields_.size(); }
  [[nodiscard]] std::string_view short_array_expected() const override {
    return short_array_expected_;
  }

 private:
  std::span<const RecordField> fields_;
  std::string_view short_array_expected_;
  std::uint64_t seen_ = 0;
};

using ElementReader = std::function<std::expected<void, Error>(Deserializer&)>;

// A source of one value for typed readers: JSON text (errors get positions), text read as a
// buffered copy of itself or a generic `Value` (no positions). `expected` names what the caller
// wanted, for "invalid type: ..., expected {expected}".
class Deserializer {
 public:
  virtual ~Deserializer() = default;

  virtual std::expected<std::string, Error> read_string(std::string_view expected) = 0;
  // Null gives nothing; anything else is read as a string.
  virtual std::expected<std::optional<std::string>, Error> read_optional_string(
      std::string_view expected) = 0;
  virtual std::expected<bool, Error> read_bool(std::string_view expected) = 0;
  // Any number, rounded to single precision.
  virtual std::expected<float, Error> read_f32(std::string_view expected) = 0;
  // An integer from 0 to `max`: other integers are an invalid value, other numbers and values
  // an invalid type.
  virtual std::expected<std::uint64_t, Error> read_unsigned(std::uint64_t max,
                                                            std::string_view expected) = 0;
  // An array, each element handed to `element` in order.
  virtual std::expected<void, Error> read_seq(std::string_view expected,
                                              const ElementReader& element) = 0;
  // A record in object or array form; `expected` names the record for any other value.
  virtual std::expected<void, Error> read_record(std::string_view expected,
                                                 RecordVisitor& visitor) = 0;
  // Consumes one value of any kind.
  virtual std::expected<void, Error> skip() = 0;
};

// A record whose fields are all strings, field `i` stored in `T`'s member `members[i]`.
template <class T>
class TextFieldsReader final : public FieldTable {
 public:
  using Member = std::string T::*;

  TextFieldsReader(std::span<const RecordField> fields, std::span<const Member> members,
                   std::string_view short_array_expected, T& target)
      : FieldTable(fields, short_array_expected), members_(members), target_(target) {}

  std::expected<void, Error> field(std::size_t index, Deserializer& value) override {
    auto text = value.read_string("a string");
    if (!text) return std::unexpected(text.error());
    target_.*members_[index] = std::move(*text);
    return {};
  }

 private:
  std::span<const Member> members_;
  T& target_;
};

// Shared by every source: the conversions from a number met.
[[nodiscard]] std::expected<std::uint64_t, Error> number_to_unsigned(const Number& number,
                                                              std::uint64_t max,
                                                              std::string_view expected);

}  // namespace quorvane::json
