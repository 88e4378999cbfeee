#pragma once

#include "json/deserializer.h"
#include "json/reader.h"

namespace quorvane::json {

// Typed reading straight from JSON text. Every failure carries the point where reading stopped.
class TextDeserializer final : public Deserializer {
 public:
  explicit TextDeserializer(Reader& reader) : reader_(reader) {}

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
  std::expected<void, Error> skip() override;

 private:
  std::expected<Number, Error> read_number(std::string_view expected);

  Reader& reader_;
  std::string scratch_;
};

// Reads one whole text with `read` (a call on the deserializer), then requires that only white
// space follows.
template <class Read>
auto read_text(std::string_view text, Read&& read) -> decltype(read(std::declval<Deserializer&>())) {
  Reader reader(text);
  TextDeserializer deserializer(reader);
  auto result = read(static_cast<Deserializer&>(deserializer));
  if (!result) return result;
  if (auto end = reader.finish(); !end) return std::unexpected(end.error());
  return result;
}

}  // namespace quorvane::json
