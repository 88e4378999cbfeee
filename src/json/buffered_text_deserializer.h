#pragma once

#include "json/deserializer.h"
#include "json/reader.h"

namespace quorvane::json {

// Typed reading of text that an earlier pass has read whole without a fault, standing in for a
// buffered copy of it: failures are those of a buffered value, without positions, and an array
// read as a record counts all of its elements ("invalid length {n}, expected {count} elements in
// sequence"). Reading the text again costs nothing lasting, where a copy would cost a multiple
// of it.
class BufferedTextDeserializer final : public Deserializer {
 public:
  explicit BufferedTextDeserializer(Reader& reader) : reader_(reader) {}

  std::expected<std::string, Error> read_string(std::string_view expected) override;
  std::expected<std::optional<std::string>, Error> read_optional_string(
      std::string_view expected) override;
  std::expected<bool, Error> read_bool(std::string_view expected) override;
  std::expected<float, Error> read_f32(std::string_view expected) override;
  std::expected<std::uint64_t, Error> read_unsigned(std::uint64_t max,
                                                    std::string_view expected) override;
  std::expected<void, Error> read_seq(std::string_view expected,
                                      const ElementReader& element) override;
  std::expected<void, Error> read_record(std::string_view expected,
                                         RecordVisitor& visitor) override;
  std::expected<void, Error> skip() override { return reader_.skip_value(); }

  // The record from the remaining elements of an array whose opening bracket, and perhaps
  // elements before them, the reader has consumed (`first` as for Reader::next_element); the
  // closing bracket is consumed too.
  std::expected<void, Error> read_record_elements(RecordVisitor& visitor, bool& first);

 private:
  std::expected<Number, Error> read_number(std::string_view expected);
  // "invalid type: ..." for the value at the reader, without a position.
  Error invalid_type_here(std::string_view expected);

  Reader& reader_;
  std::string scratch_;
};

}  // namespace quorvane::json
