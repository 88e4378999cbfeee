/*
 * Declares the fixed syntax texts of the JSON text reader and the constructors of the typed
 * readers' messages. Most of these messages take the form "{kind}: {found}, expected {expected}",
 * and field messages name the field in backticks. The constructors return errors with no position,
 * which is the form the buffered sources report.
 */
#pragma once

#include <cstddef>
#include <string_view>

#include "json/describe.h"
#include "json/error.h"

namespace quorvane::json {

// The reader's fixed syntax texts.
namespace syntax {
// End-of-input texts, one for each construct that was being read when the text ran out.
inline constexpr std::string_view kEofList = "EOF while parsing a list";
inline constexpr std::string_view kEofObject = "EOF while parsing an object";
inline constexpr std::string_view kEofString = "EOF while parsing a string";
inline constexpr std::string_view kEofValue = "EOF while parsing a value";
// Texts for a wrong character where a colon, a separator, a literal word or a value was required.
inline constexpr std::string_view kExpectedColon = "expected `:`";
inline constexpr std::string_view kExpectedListCommaOrEnd = "expected `,` or `]`";
inline constexpr std::string_view kExpectedObjectCommaOrEnd = "expected `,` or `}`";
inline constexpr std::string_view kExpectedIdent = "expected ident";
inline constexpr std::string_view kExpectedValue = "expected value";
// Faults inside string and number literals, including escapes that do not form a valid code point.
inline constexpr std::string_view kInvalidEscape = "invalid escape";
inline constexpr std::string_view kInvalidNumber = "invalid number";
inline constexpr std::string_view kNumberOutOfRange = "number out of range";
inline constexpr std::string_view kInvalidUnicode = "invalid unicode code point";
inline constexpr std::string_view kControlCharacter =
    "control character (\\u0000-\\u001F) found while parsing a string";
// Object member names must be strings.
inline constexpr std::string_view kKeyMustBeString = "key must be a string";
inline constexpr std::string_view kLoneLeadingSurrogate = "lone leading surrogate in hex escape";
inline constexpr std::string_view kUnexpectedEndOfHexEscape = "unexpected end of hex escape";
// Trailing comma means a separator directly before a closing bracket; trailing characters means
// text left after a value was read.
inline constexpr std::string_view kTrailingComma = "trailing comma";
inline constexpr std::string_view kTrailingCharacters = "trailing characters";
inline constexpr std::string_view kRecursionLimit = "recursion limit exceeded";
}  // namespace syntax

// The typed readers' messages; none carries a position yet.
[[nodiscard]] Error invalid_type(const Found& found, std::string_view expected);
// Used for a value of the right kind but outside the allowed range, such as an integer above max
// in number_to_unsigned.
[[nodiscard]] Error invalid_value(const Found& found, std::string_view expected);
// Example: invalid_length(9, "7 elements in sequence") gives "invalid length 9, expected 7
// elements in sequence".
[[nodiscard]] Error invalid_length(std::size_t length, std::string_view expected);
[[nodiscard]] Error missing_field(std::string_view name);
[[nodiscard]] Error duplicate_field(std::string_view name);
// Gives "unknown variant `{name}`, expected {expected}".
[[nodiscard]] Error unknown_variant(std::string_view name, std::string_view expected);

// "1 element in sequence" or "{n} elements in sequence".
[[nodiscard]] std::string elements_in_sequence(std::size_t count);

}  // namespace quorvane::json
