#include "json/describe.h"

#include <cstdio>

#include "json/real_format.h"

namespace quorvane::json {
namespace {

void append_code_point_escape(std::string& out, unsigned code_point) {
  char buffer[16];
  std::snprintf(buffer, sizeof buffer, "\\u{%x}", code_point);
  out += buffer;
}

// The text in double quotes with backslash escapes for the quote, the backslash and the
// characters that have no visible form.
void append_debug_quoted(std::string& out, std::string_view text) {
  out += '"';
  for (std::size_t i = 0; i < text.size(); ++i) {
    const auto c = static_cast<unsigned char>(text[i]);
    switch (c) {
      case '"': out += "\\\""; continue;
      case '\\': out += "\\\\"; continue;
      case '\t': out += "\\t"; continue;
      case '\n': out += "\\n"; continue;
      case '\r': out += "\\r"; continue;
      case '\0': out += "\\0"; continue;
      default: break;
    }
    if (c < 0x20 || c == 0x7F) {
      append_code_point_escape(out, c);
    } else if (c == 0xC2 && i + 1 < text.size() &&
               static_cast<unsigned char>(text[i + 1]) >= 0x80 &&
               static_cast<unsigned char>(text[i + 1]) <= 0x9F) {
      append_code_point_escape(out, static_cast<unsigned char>(text[i + 1]));
      ++i;
    } else {
      out += static_cast<char>(c);
    }
  }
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
  return out;
}

}  // namespace quorvane::json
