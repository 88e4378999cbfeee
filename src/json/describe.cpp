/*
 * Renders a found value in the wording of the "invalid type" and "invalid value" messages. Null,
 * sequences and maps get fixed words, and numbers are named by their kind. Strings are quoted,
 * with escapes for characters that have no visible form.
 */
#include "json/describe.h"

#include <cstdio>

#include "base/utf8_utf16.h"
#include "json/real_format.h"

namespace quorvane::json {
namespace {

void append_code_point_escape(std::string& out, unsigned code_point) {
  char buffer[16];
  std::snprintf(buffer, sizeof buffer, "\\u{%x}", code_point);
  out += buffer;
}

// The text in double quotes with backslash escapes for the quote, the backslash and the
// characters that have no visible form. Bytes that are not UTF-8 are copied as they are.
void append_debug_quoted(std::string& out, std::string_view text) {
  out += '"';
  for_each_character(text, [&](const DecodedCharacter& c, std::size_t at) {
    switch (c.code_point) {
      case '"': out += "\\\""; return;
      case '\\': out += "\\\\"; return;
      case '\t': out += "\\t"; return;
      case '\n': out += "\\n"; return;
      case '\r': out += "\\r"; return;
      case '\0': out += "\\0"; return;
      default: break;
    }
    // This covers the C0 controls, DEL and the C1 range; tab, newline, return and NUL were already
    // handled above.
    const bool control = c.code_point < 0x20 || (c.code_point >= 0x7F && c.code_point <= 0x9F);
    // A byte sequence that fails to decode is copied raw, even if its decoded code point falls in
    // a control range.
    if (c.valid && control) {
      append_code_point_escape(out, static_cast<unsigned>(c.code_point));
    } else {
      // The original bytes at offset `at` are appended, so a multi-byte UTF-8 character is kept
      // whole.
      out.append(text.substr(at, c.length));
    }
  });
  out += '"';
}

}  // namespace

std::string describe(const Found& found) {
  std::string out;
  switch (found.kind) {
    case Found::Kind::Null:
      return "null";
    case Found::Kind::Boolean:
      return found.boolean ? "boolean `true`" : "boolean `false`";
    case Found::Kind::Number:
      switch (found.number.kind) {
        case Number::Kind::Unsigned:
          return "integer `" + std::to_string(found.number.u) + "`";
        case Number::Kind::Signed:
          return "integer `" + std::to_string(found.number.i) + "`";
        case Number::Kind::Double:
          out = "floating point `";
          append_real64(out, found.number.d);
          out += '`';
          return out;
      }
      break;
    case Found::Kind::String:
      out = "string ";
      append_debug_quoted(out, found.text);
      return out;
    case Found::Kind::Sequence:
      return "sequence";
    case Found::Kind::Map:
      return "map";
  }
  // Reached only for a kind outside the listed enumerators, and then the result is empty.
  return out;
}

}  // namespace quorvane::json
