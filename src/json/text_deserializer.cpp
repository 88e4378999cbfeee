#include "json/text_deserializer.h"

#include "json/messages.h"

namespace quorvane::json {
namespace {

bool starts_number(int c) { return c == '-' || (c >= '0' && c <= '9'); }

}  // namespace

std::expected<std::string, Error> TextDeserializer::read_string(std::string_view expected) {
  const int c = reader_.peek();
  if (c == Reader::kEnd) return std::unexpected(reader_.peek_error(syntax::kEofValue));
  if (c != '"') return std::unexpected(reader_.peek_invalid_type(expected));
  reader_.advance();
  auto text = reader_.parse_string(scratch_);
  if (!text) return std::unexpected(text.error());
  return std::string(*text);
}

std::expected<std::optional<std::string>, Error> TextDeserializer::read_optional_string(
    std::string_view expected) {
  if (reader_.peek() == 'n') {
    reader_.advance();
    if (auto ok = reader_.parse_ident("ull"); !ok) return std::unexpected(ok.error());
    return std::nullopt;
  }
  return read_string(expected);
}

std::expected<bool, Error> TextDeserializer::read_bool(std::string_view expected) {
  const int c = reader_.peek();
  if (c == Reader::kEnd) return std::unexpected(reader_.peek_error(syntax::kEofValue));
  if (c != 't' && c != 'f') return std::unexpected(reader_.peek_invalid_type(expected));
  reader_.advance();
  if (auto ok = reader_.parse_ident(c == 't' ? "rue" : "alse"); !ok) {
    return std::unexpected(ok.error());
  }
  return c == 't';
}

std::expected<Number, Error> TextDeserializer::read_number(std::string_view expected) {
  const int c = reader_.peek();
  if (c == Reader::kEnd) return std::unexpected(reader_.peek_error(syntax::kEofValue));
  if (!starts_number(c)) return std::unexpected(reader_.peek_invalid_type(expected));
  return reader_.parse_number();
}

std::expected<float, Error> TextDeserializer::read_f32(std::string_view expected) {
  auto number = read_number(expected);
  if (!number) return std::unexpected(number.error());
  return to_f32(*number);
}

std::expected<std::uint64_t, Error> TextDeserializer::read_unsigned(std::uint64_t max,
                                                                    std::string_view expected) {
  auto number = read_number(expected);
  if (!number) return std::unexpected(number.error());
  auto value = number_to_unsigned(*number, max, expected);
  if (!value) return std::unexpected(reader_.fix(value.error()));
  return value;
}

std::expected<void, Error> TextDeserializer::read_seq(std::string_view expected,
                                                      const ElementReader& element) {
  const int c = reader_.peek();
  if (c == Reader::kEnd) return std::unexpected(reader_.peek_error(syntax::kEofValue));
  if (c != '[') return std::unexpected(reader_.peek_invalid_type(expected));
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
  // The closing is attempted in any case; a failure of its own counts only after success.
  auto closing = reader_.close_array();
  if (!result) return std::unexpected(reader_.fix(result.error()));
  return closing;
}

std::expected<void, Error> TextDeserializer::read_record(std::string_view expected,
                                                         RecordVisitor& visitor) {
  const int c = reader_.peek();
  if (c == Reader::kEnd) return std::unexpected(reader_.peek_error(syntax::kEofValue));
  if (c != '[' && c != '{') return std::unexpected(reader_.peek_invalid_type(expected));
  if (auto ok = reader_.enter(); !ok) return ok;
  reader_.advance();
  std::expected<void, Error> result;
  bool first = true;
  if (c == '[') {
    for (std::size_t index = 0; index < visitor.field_count(); ++index) {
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
  } else {
    for (;;) {
      auto more = reader_.next_member(first);
      if (!more) {
        result = std::unexpected(more.error());
        break;
      }
      if (!*more) {
        result = visitor.end_object();
        break;
      }
      auto name = reader_.parse_string(scratch_);
      if (!name) {
        result = std::unexpected(name.error());
        break;
      }
      auto field = visitor.key(*name);
      if (!field) {
        result = std::unexpected(field.error());
        break;
      }
      result = reader_.parse_colon();
      if (!result) break;
      result = *field ? visitor.field(**field, *this) : reader_.skip_value();
      if (!result) break;
    }
  }
  reader_.leave();
  auto closing = c == '[' ? reader_.close_array() : reader_.close_object();
  if (!result) return std::unexpected(reader_.fix(result.error()));
  return closing;
}

std::expected<void, Error> TextDeserializer::skip() { return reader_.skip_value(); }

}  // namespace quorvane::json
