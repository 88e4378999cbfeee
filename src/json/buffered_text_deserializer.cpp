/*
 * Implements typed reads over a Reader that walks JSON text, reporting type faults without
 * positions, as a buffered value would. Each read peeks at one character to choose the kind and
 * consumes it only once the kind matches. Arrays and records are bracketed by enter and leave on
 * the reader, and scratch_ is working space shared by every string read. read_record sends the
 * array form to read_record_elements and the object form through the visitor's key, field and
 * end_object.
 */
#include "json/buffered_text_deserializer.h"

#include "json/messages.h"

namespace quorvane::json {

Error BufferedTextDeserializer::invalid_type_here(std::string_view expected) {
  Error error = reader_.peek_invalid_type(expected);
  // The reader's error records where it stopped; clearing the position makes the failure look like
  // one from a buffered copy.
  error.position.reset();
  return error;
}

std::expected<std::string, Error> BufferedTextDeserializer::read_string(std::string_view expected) {
  if (reader_.peek() != '"') return std::unexpected(invalid_type_here(expected));
  reader_.advance();
  // The opening quote must be consumed before parse_string is called; the text is copied out
  // because the view may point into scratch_, which the next string read reuses.
  auto text = reader_.parse_string(scratch_);
  if (!text) return std::unexpected(text.error());
  return std::string(*text);
}

std::expected<std::optional<std::string>, Error> BufferedTextDeserializer::read_optional_string(
    std::string_view expected) {
  // Here 'n' can only begin null, and the rest must spell "ull". Any other value falls to
  // read_string, so a wrong kind reports the string-expected error.
  if (reader_.peek() == 'n') {
    reader_.advance();
    if (auto ok = reader_.parse_ident("ull"); !ok) return std::unexpected(ok.error());
    return std::nullopt;
  }
  return read_string(expected);
}

std::expected<bool, Error> BufferedTextDeserializer::read_bool(std::string_view expected) {
  const int c = reader_.peek();
  if (c != 't' && c != 'f') return std::unexpected(invalid_type_here(expected));
  reader_.advance();
  // Example: "fals" fails in parse_ident, while "false" yields c == 't', which is false.
  if (auto ok = reader_.parse_ident(c == 't' ? "rue" : "alse"); !ok) {
    return std::unexpected(ok.error());
  }
  return c == 't';
}

std::expected<Number, Error> BufferedTextDeserializer::read_number(std::string_view expected) {
  const int c = reader_.peek();
  // Only a minus sign or a digit can begin a JSON number; anything else is reported before any
  // character is consumed.
  if (c != '-' && (c < '0' || c > '9')) return std::unexpected(invalid_type_here(expected));
  return reader_.parse_number();
}

std::expected<float, Error> BufferedTextDeserializer::read_f32(std::string_view expected) {
  auto number = read_number(expected);
  if (!number) return std::unexpected(number.error());
  return to_f32(*number);
}

std::expected<std::uint64_t, Error> BufferedTextDeserializer::read_unsigned(
    std::uint64_t max, std::string_view expected) {
  auto number = read_number(expected);
  if (!number) return std::unexpected(number.error());
  // With max 255, the number 300 gives "invalid value" and 1.5 gives "invalid type", both from
  // number_to_unsigned.
  return number_to_unsigned(*number, max, expected);
}

std::expected<void, Error> BufferedTextDeserializer::read_seq(std::string_view expected,
                                                              const ElementReader& element) {
  if (reader_.peek() != '[') return std::unexpected(invalid_type_here(expected));
  if (auto ok = reader_.enter(); !ok) return ok;
  reader_.advance();
  bool first = true;
  for (;;) {
    // The same flag is passed on each call, so the reader can tell the first element from the ones
    // that need a comma before them.
    auto more = reader_.next_element(first);
    if (!more) return std::unexpected(more.error());
    if (!*more) break;
    if (auto ok = element(*this); !ok) return ok;
  }
  reader_.leave();
  return reader_.close_array();
}

std::expected<void, Error> BufferedTextDeserializer::read_record_elements(RecordVisitor& visitor,
                                                                          bool& first) {
  const std::size_t count = visitor.field_count();
  for (std::size_t index = 0; index < count; ++index) {
    auto more = reader_.next_element(first);
    if (!more) return std::unexpected(more.error());
    // Too few elements: for seven fields with three given, index is 3, giving "invalid length 3,
    // expected struct RandomLabelJob with 7 elements".
    if (!*more) return std::unexpected(invalid_length(index, visitor.short_array_expected()));
    if (auto ok = visitor.field(index, *this); !ok) return ok;
  }
  // A buffered array knows its length: the elements beyond the record are counted, not read.
  std::size_t length = count;
  // Extra elements are skipped but counted, so the error gives the whole length: nine elements for
  // seven fields gives "invalid length 9, expected 7 elements in sequence".
  for (;;) {
    auto more = reader_.next_element(first);
    if (!more) return std::unexpected(more.error());
    if (!*more) break;
    if (auto ok = reader_.skip_value(); !ok) return ok;
    ++length;
  }
  if (length > count) return std::unexpected(invalid_length(length, elements_in_sequence(count)));
  return reader_.close_array();
}

std::expected<void, Error> BufferedTextDeserializer::read_record(std::string_view expected,
                                                                 RecordVisitor& visitor) {
  const int c = reader_.peek();
  if (c != '[' && c != '{') return std::unexpected(invalid_type_here(expected));
  if (auto ok = reader_.enter(); !ok) return ok;
  reader_.advance();
  bool first = true;
  if (c == '[') {
    // leave runs whatever the result, and read_record_elements has already consumed the closing
    // bracket on success.
    auto read = read_record_elements(visitor, first);
    reader_.leave();
    return read;
  }
  for (;;) {
    auto more = reader_.next_member(first);
    if (!more) return std::unexpected(more.error());
    if (!*more) break;
    auto name = reader_.parse_string(scratch_);
    if (!name) return std::unexpected(name.error());
    // The name is checked before the colon is parsed, so a duplicate field is reported as soon as
    // its name has been read.
    auto field = visitor.key(*name);
    if (!field) return std::unexpected(field.error());
    if (auto colon = reader_.parse_colon(); !colon) return colon;
    // A name that selects no field has its value skipped, whatever the value's kind.
    auto read = *field ? visitor.field(**field, *this) : reader_.skip_value();
    if (!read) return read;
  }
  reader_.leave();
  // The missing-field check runs after the last member and before the closing brace is consumed.
  if (auto ended = visitor.end_object(); !ended) return ended;
  return reader_.close_object();
}

}  // namespace quorvane::json
