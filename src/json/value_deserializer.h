#pragma once

#include "json/describe.h"
#include "json/deserializer.h"
#include "json/value.h"

namespace quorvane::json {

// Typed reading from a generic value: object members in byte order of their keys, no
// positions; an array longer than a record is "invalid length {n}, expected fewer elements in
// array".
class ValueDeserializer final : public Deserializer {
 public:
  explicit ValueDeserializer(const Value& value) : value_(value) {}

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
  std::expected<void, Error> skip() override { return {}; }

 private:
  const Value& value_;
};

// How error messages name `node`; a string's text stays owned by `node`.
[[nodiscard]] Found found_of(const Value& node);

}  // namespace quorvane::json
