#pragma once

#include "json/content.h"
#include "json/describe.h"
#include "json/deserializer.h"

namespace quorvane::json {

// Typed reading from a buffered value. Failures carry no position; an array longer than a
// record is "invalid length {n}, expected {count} elements in sequence".
class ContentDeserializer final : public Deserializer {
 public:
  explicit ContentDeserializer(const Content& content) : content_(content) {}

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
  const Content& content_;
};

// How error messages name `node`; a string's text stays owned by `node`.
[[nodiscard]] Found found_of(const Content& node);

}  // namespace quorvane::json
