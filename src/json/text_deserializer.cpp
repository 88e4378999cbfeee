#include "json/text_deserializer.h"

#include <string>

#include "json/messages.h"

namespace quorvane::json {
namespace {

bool starts_number(int c) { return c == '-' || (c >= '0' && c <= '9'); }

// How a typed reader over text reports what it finds.
enum class TextFaults {
  // Every failure carries the point where reading stopped; an array longer than a record stops
  // at its first extra element.
  Positioned,
  // As a buffered copy of the same text would: the typed failures carry no position, and an
  // array longer than a record is counted whole.
  Buffered,
};

// Typed reading straight from the reader's text, in either manner.
template <TextFaults kFaults>
class TextSource final : public Deserializer {
 public:
  explicit TextSource(Reader& reader) : reader_(reader) {}

  std::expected<std::string, Error> read_string(std::string_view expected) override {
    if (reader_.peek() != '"') return std::unexpected(invalid_type_here(expected));
    reader_.advance();
    auto text = reader_.parse_string(scratch_);
    if (!text) return std::unexpected(text.error());
    return std::string(*text);
  }

  std::expected<std::optional<std::string>, Error> read_optional_string(
      std::string_view expected) override {
    if (reader_.peek() == 'n') {
      reader_.advance();
      if (auto ok = reader_.parse_ident("ull"); !ok) return std::unexpected(ok.error());
      return std::nullopt;
    }
    return read_string(expected);
  }

  std::expected<bool, Error> read_bool(std::string_view expected) override {
    const int c = reader_.peek();
    if (c != 't' && c != 'f') return std::unexpected(invalid_type_here(expected));
    reader_.advance();
    if (auto ok = reader_.parse_ident(c == 't' ? "rue" : "alse"); !ok) {
      return std::unexpected(ok.error());
    }
    return c == 't';
  }

  std::expected<float, Error> read_f32(std::string_view expected) override {
    auto number = read_number(expected);
    if (!number) return std::unexpected(number.error());
    return to_f32(*number);
  }

  std::expected<std::uint64_t, Error> read_unsigned(std::uint64_t max,
                                                    std::string_view expected) override {
    auto number = read_number(expected);
    if (!number) return std::unexpected(number.error());
    auto value = number_to_unsigned(*number, max, expected);
    if (!value) return std::unexpected(at_point(value.error()));
    return value;
  }

  std::expected<void, Error> read_seq(std::string_view expected,
                                      const ElementReader& element) override {
    if (reader_.peek() != '[') return std::unexpected(invalid_type_here(expected));
    if (auto ok = reader_.enter(); !ok) return ok;
    reader_.advance();
    std::expected<void, Error> result;
    bool first = true;
    for (;;) {
      auto more = reader_.next_element(first);
      if (!more) {
        result = std::unexpected(more.error());
        break;
      }
      if (!*more) break;
      result = element(*this);
      if (!result) break;
    }
    reader_.leave();
    return close(result, reader_.close_array());
  }

  std::expected<void, Error> read_record(std::string_view expected,
                                         RecordVisitor& visitor) override {
    const int c = reader_.peek();
    if (c != '[' && c != '{') return std::unexpected(invalid_type_here(expected));
    if (auto ok = reader_.enter(); !ok) return ok;
    reader_.advance();
    bool first = true;
    auto read = c == '[' ? read_record_elements(visitor, first) : read_record_members(visitor);
    reader_.leave();
    return read;
  }

  std::expected<void, Error> skip() override { return reader_.skip_value(); }

  // The record from the remaining elements of an array whose opening bracket the reader has
  // consumed; the closing bracket is consumed too.
  std::expected<void, Error> read_record_elements(RecordVisitor& visitor, bool& first) {
    const std::size_t count = visitor.field_count();
    std::expected<void, Error> result;
    for (std::size_t index = 0; index < count; ++index) {
      auto more = reader_.next_element(first);
      if (!more) {
        result = std::unexpected(more.error());
        break;
      }
      if (!*more) {
        result = std::unexpected(invalid_length(index, visitor.short_array_expected()));
        break;
      }
      result = visitor.field(index, *this);
      if (!result) break;
    }
    if constexpr (kFaults == TextFaults::Buffered) {
      if (result) result = count_extra_elements(count, first);
    }
    return close(result, reader_.close_array());
  }

 private:
  std::expected<void, Error> read_record_members(RecordVisitor& visitor) {
    std::expected<void, Error> result;
    bool first = true;
    for (;;) {
      auto name = reader_.next_member(first, scratch_);
      if (!name) {
        result = std::unexpected(name.error());
        break;
      }
      if (!*name) {
        result = visitor.end_object();
        break;
      }
      auto field = visitor.key(**name);
      if (!field) {
        result = std::unexpected(field.error());
        break;
      }
      result = reader_.parse_colon();
      if (!result) break;
      result = *field ? visitor.field(**field, *this) : reader_.skip_value();
      if (!result) break;
    }
    return close(result, reader_.close_object());
  }

  // A buffered array knows its length: the elements beyond the record are counted, not read.
  std::expected<void, Error> count_extra_elements(std::size_t count, bool& first) {
    std::size_t length = count;
    for (;;) {
      auto more = reader_.next_element(first);
      if (!more) return std::unexpected(more.error());
      if (!*more) break;
      if (auto ok = reader_.skip_value(); !ok) return ok;
      ++length;
    }
    if (length > count) return std::unexpected(invalid_length(length, elements_in_sequence(count)));
    return {};
  }

  std::expected<Number, Error> read_number(std::string_view expected) {
    if (!starts_number(reader_.peek())) return std::unexpected(invalid_type_here(expected));
    return reader_.parse_number();
  }

  // "invalid type: ..." for the value at the reader.
  Error invalid_type_here(std::string_view expected) {
    Error error = reader_.peek_invalid_type(expected);
    if constexpr (kFaults == TextFaults::Buffered) error.position.reset();
    return error;
  }

  // A failure met inside a value, given the point after the value's closing when it has none.
  Error at_point(Error error) const {
    if constexpr (kFaults == TextFaults::Positioned) return reader_.fix(std::move(error));
    return error;
  }

  // The closing of an array or object is attempted in any case, so that a failure inside it
  // is placed after it; a failure of the closing itself counts only after success.
  std::expected<void, Error> close(const std::expected<void, Error>& result,
                                   std::expected<void, Error> closing) const {
    if (!result) return std::unexpected(at_point(result.error()));
    return closing;
  }

  Reader& reader_;
  std::string scratch_;
};

}  // namespace

std::expected<void, Error> read_whole_text(
    std::string_view text, const std::function<std::expected<void, Error>(Deserializer&)>& read) {
  Reader reader(text);
  TextSource<TextFaults::Positioned> source(reader);
  if (auto ok = read(source); !ok) return ok;
  return reader.finish();
}

std::expected<void, Error> read_buffered_record(Reader& reader, std::string_view expected,
                                                RecordVisitor& visitor) {
  return TextSource<TextFaults::Buffered>(reader).read_record(expected, visitor);
}

std::expected<void, Error> read_buffered_record_elements(Reader& reader, RecordVisitor& visitor,
                                                         bool& first) {
  return TextSource<TextFaults::Buffered>(reader).read_record_elements(visitor, first);
}

}  // namespace quorvane::json
