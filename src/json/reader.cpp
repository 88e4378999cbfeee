/*
 * Implements the Reader's tokenizing steps, and a recursive Walker that drives them over one whole
 * JSON value. Walker dispatches on the byte that peek returns. It reads scalars through
 * parse_ident, parse_string and parse_number, and loops over next_element or next_member for
 * arrays and objects. For each array or object it spends one unit of the nesting budget through
 * enter before the opening byte and returns it through leave once the closing byte is reached. A
 * builder parameter decides the result: SkipBuilder only walks the text, while ValueBuilder
 * assembles a Value. Failures travel back as an Error inside std::expected, placed at the byte
 * offset current when they were made.
 */
#include "json/reader.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <system_error>

#include "base/utf8_utf16.h"
#include "json/messages.h"

namespace quorvane::json {
namespace {

bool is_digit(int c) { return c >= '0' && c <= '9'; }

bool is_space(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

// True when one of the eight bytes is '"', '\', below 0x20 or not ASCII.
bool word_needs_attention(std::uint64_t v) {
  // Multiplying kOnes by a byte repeats it in all eight lanes, so the XORs below turn each lane
  // equal to '"' or '\\' into zero.
  constexpr std::uint64_t kOnes = 0x0101010101010101ULL;
  constexpr std::uint64_t kHigh = 0x8080808080808080ULL;
  const std::uint64_t quote = v ^ (kOnes * '"');
  const std::uint64_t backslash = v ^ (kOnes * '\\');
  // (x - kOnes) & ~x sets a lane's high bit when that lane is zero, and the first term does the
  // same when a lane is below 0x20; or-ing v itself flags bytes of 0x80 and above. A borrow can
  // mark a lane above a real match, but only when a match exists, so the answer for the whole word
  // is exact. For example, a lane holding 0x22 becomes 0 in quote, and 0 - 1 gives 0xFF with the
  // high bit set.
  const std::uint64_t found = ((v - kOnes * 0x20) & ~v) | ((quote - kOnes) & ~quote) |
                              ((backslash - kOnes) & ~backslash) | v;
  return (found & kHigh) != 0;
}


int hex_digit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// Whether a well-formed number text that the double parser found out of range is too large
// (rather than too small), from the decimal exponent of its first significant digit.
bool magnitude_overflows(std::string_view number) {
  // The text has already passed parse_number, so it is non-empty, digits follow any minus sign,
  // and whatever remains after the fraction is an exponent.
  std::size_t i = number[0] == '-' ? 1 : 0;
  std::int64_t exponent = 0;
  bool significant = false;
  std::int64_t integral_digits = 0;
  // Integral digits are counted from the first non-zero one, so leading zeros do not raise the
  // exponent.
  for (; i < number.size() && is_digit(number[i]); ++i) {
    if (number[i] != '0') significant = true;
    if (significant) ++integral_digits;
  }
  std::int64_t leading_fraction_zeros = 0;
  if (i < number.size() && number[i] == '.') {
    // Fraction digits matter only until the first significant digit: they count the zeros in front
    // of it.
    for (++i; i < number.size() && is_digit(number[i]); ++i) {
      if (!significant) {
        if (number[i] == '0') {
          ++leading_fraction_zeros;
        } else {
          significant = true;
        }
      }
    }
  }
  if (i < number.size()) {  // exponent
    ++i;
    bool negative = false;
    if (number[i] == '+' || number[i] == '-') negative = number[i++] == '-';
    for (; i < number.size(); ++i) {
      // Clamping at one billion keeps an exponent with many digits from overflowing and still lies
      // far beyond any exponent a double can reach.
      exponent = std::min<std::int64_t>(exponent * 10 + (number[i] - '0'), 1'000'000'000);
    }
    if (negative) exponent = -exponent;
  }
  // This is the decimal exponent of the first significant digit; adding the written exponent gives
  // the order of magnitude. For "123e306" that is 2 + 306 = 308, above zero, so too large; for
  // "0.001e-400" it is -3 - 400, so too small.
  const std::int64_t first =
      integral_digits > 0 ? integral_digits - 1 : -(leading_fraction_zeros + 1);
  return first + exponent > 0;
}

// One traversal of a whole value, for skipping it or for building a `Value`.
template <class Builder>
class Walker {
 public:
  using Node = typename Builder::Node;

  explicit Walker(Reader& reader) : reader_(reader) {}

  // Each literal case consumes its first letter, because parse_ident expects only the rest of the
  // word.
  std::expected<Node, Error> value() {
    const int c = reader_.peek();
    switch (c) {
      case Reader::kEnd:
        return std::unexpected(reader_.peek_error(syntax::kEofValue));
      case 'n':
        reader_.advance();
        if (auto ok = reader_.parse_ident("ull"); !ok) return std::unexpected(ok.error());
        return builder_.null();
      case 't':
        reader_.advance();
        if (auto ok = reader_.parse_ident("rue"); !ok) return std::unexpected(ok.error());
        return builder_.boolean(true);
      case 'f':
        reader_.advance();
        if (auto ok = reader_.parse_ident("alse"); !ok) return std::unexpected(ok.error());
        return builder_.boolean(false);
      // The view may point into scratch_, which the next string overwrites, so the builder must
      // take what it needs at once.
      case '"': {
        reader_.advance();
        auto text = reader_.parse_string(scratch_);
        if (!text) return std::unexpected(text.error());
        return builder_.string(*text);
      }
      case '[':
        return array();
      case '{':
        return object();
      default:
        break;
    }
    if (c == '-' || is_digit(c)) {
      auto number = reader_.parse_number();
      if (!number) return std::unexpected(number.error());
      return builder_.number(*number);
    }
    return std::unexpected(reader_.peek_error(syntax::kExpectedValue));
  }

 private:
  // enter runs before '[' is consumed, so a recursion-limit error, placed after the next byte,
  // points just past that bracket.
  std::expected<Node, Error> array() {
    if (auto ok = reader_.enter(); !ok) return std::unexpected(ok.error());
    reader_.advance();
    Node node = builder_.array();
    bool first = true;
    for (;;) {
      auto more = reader_.next_element(first);
      if (!more) return std::unexpected(more.error());
      // next_element stops at ']' without consuming it; the advance after leave does that.
      if (!*more) break;
      auto element = value();
      if (!element) return element;
      builder_.push(node, std::move(*element));
    }
    reader_.leave();
    reader_.advance();  // ']'
    return node;
  }

  std::expected<Node, Error> object() {
    if (auto ok = reader_.enter(); !ok) return std::unexpected(ok.error());
    reader_.advance();
    Node node = builder_.object();
    bool first = true;
    for (;;) {
      auto name = reader_.next_member(first, scratch_);
      if (!name) return std::unexpected(name.error());
      if (!*name) break;
      // The key is built before the value is read, because the name may be a view into scratch_
      // that a nested string would overwrite.
      auto key = builder_.key(**name);
      if (auto colon = reader_.parse_colon(); !colon) return std::unexpected(colon.error());
      auto member = value();
      if (!member) return member;
      builder_.member(node, std::move(key), std::move(*member));
    }
    reader_.leave();
    reader_.advance();  // '}'
    return node;
  }

  Reader& reader_;
  Builder builder_;
  std::string scratch_;
};

// Every node is empty, so skipping still checks syntax, escapes, numbers and the nesting budget
// while building nothing.
struct SkipBuilder {
  struct Node {};
  struct Key {};
  Node null() { return {}; }
  Node boolean(bool) { return {}; }
  Node number(const Number&) { return {}; }
  Node string(std::string_view) { return {}; }
  Node array() { return {}; }
  Node object() { return {}; }
  Key key(std::string_view) { return {}; }
  void push(Node&, Node) {}
  void member(Node&, Key, Node) {}
};

// Strings and keys are copied out of the reader's views, so the tree does not refer to the input
// or the scratch buffer.
struct ValueBuilder {
  using Node = Value;
  Node null() { return Value::null(); }
  Node boolean(bool value) { return Value::boolean(value); }
  Node number(const Number& value) { return Value::number(value); }
  Node string(std::string_view text) { return Value::string(std::string(text)); }
  Node array() { return Value::array({}); }
  Node object() { return Value::object({}); }
  std::string key(std::string_view name) { return std::string(name); }
  void push(Node& array, Node element) { array.as_array().push_back(std::move(element)); }
  // insert_or_assign means a repeated key keeps the value of its last occurrence.
  void member(Node& object, std::string key, Node value) {
    object.as_object().insert_or_assign(std::move(key), std::move(value));
  }
};

}  // namespace

// White space skipped here is consumed for good; only the returned byte stays unread.
int Reader::peek() {
  while (offset_ < text_.size() && is_space(text_[offset_])) ++offset_;
  if (offset_ >= text_.size()) return kEnd;
  // The cast keeps bytes 0x80..0xFF at 128..255, so they never collide with kEnd.
  return static_cast<unsigned char>(text_[offset_]);
}

Position Reader::position() const {
  const std::size_t point = std::min(offset_, text_.size());
  const std::string_view before = text_.substr(0, point);
  const std::size_t last_line_feed = before.rfind('\n');
  Position position;
  position.line = 1 + static_cast<std::size_t>(std::count(before.begin(), before.end(), '\n'));
  position.column = last_line_feed == std::string_view::npos ? point : point - last_line_feed - 1;
  return position;
}

Error Reader::error(std::string_view message) const {
  return Error{std::string(message), position()};
}

Error Reader::peek_error(std::string_view message) const {
  // A copy of the reader one byte further on, clamped at the end, so a fault at the end of the
  // text is placed at the end.
  Reader ahead = *this;
  ahead.offset_ = std::min(offset_ + 1, text_.size());
  return ahead.error(message);
}

Error Reader::fix(Error error) const {
  if (!error.position) error.position = position();
  return error;
}

std::expected<void, Error> Reader::enter() {
  // The budget is spent before the check: starting from 128, the 128th container open at once
  // fails, so at most 127 can nest.
  if (--remaining_depth_ == 0) return std::unexpected(peek_error(syntax::kRecursionLimit));
  return {};
}

std::expected<void, Error> Reader::parse_ident(std::string_view rest) {
  for (char expected : rest) {
    if (offset_ >= text_.size()) return std::unexpected(error(syntax::kEofValue));
    // Each byte is consumed before it is compared, so "nul!" fails just after the '!'.
    if (text_[offset_++] != expected) return std::unexpected(error(syntax::kExpectedIdent));
  }
  return {};
}

std::expected<Number, Error> Reader::parse_number() {
  // The byte at the offset must be '-' or a digit; start keeps the sign so that the double path
  // parses the whole text.
  const std::size_t start = offset_;
  const bool negative = text_[offset_] == '-';
  if (negative) ++offset_;
  auto next_is_digit = [&] { return offset_ < text_.size() && is_digit(text_[offset_]); };

  if (offset_ >= text_.size()) return std::unexpected(error(syntax::kEofValue));
  const char first = text_[offset_++];
  std::uint64_t magnitude = static_cast<std::uint64_t>(first - '0');
  bool overflow = false;
  if (first == '0') {
    // A leading zero may not be followed by a digit, so "01" fails, placed after the '1'.
    if (next_is_digit()) return std::unexpected(peek_error(syntax::kInvalidNumber));
  } else if (is_digit(first)) {
    while (next_is_digit()) {
      const auto digit = static_cast<std::uint64_t>(text_[offset_++] - '0');
      // magnitude * 10 + digit would exceed the maximum exactly when magnitude > (max - digit) /
      // 10. Once this trips, the magnitude stops growing and the number is read as a double:
      // 18446744073709551615 stays unsigned, while 18446744073709551616 becomes the double 2^64.
      if (magnitude > (std::numeric_limits<std::uint64_t>::max() - digit) / 10) overflow = true;
      if (!overflow) magnitude = magnitude * 10 + digit;
    }
  } else {
    return std::unexpected(error(syntax::kInvalidNumber));
  }

  bool integral = true;
  if (offset_ < text_.size() && text_[offset_] == '.') {
    integral = false;
    ++offset_;
    // A point needs at least one digit after it, so "1." and "1.e5" fail.
    if (!next_is_digit()) {
      return std::unexpected(
          peek_error(offset_ >= text_.size() ? syntax::kEofValue : syntax::kInvalidNumber));
    }
    while (next_is_digit()) ++offset_;
  }
  if (offset_ < text_.size() && (text_[offset_] == 'e' || text_[offset_] == 'E')) {
    integral = false;
    ++offset_;
    if (offset_ < text_.size() && (text_[offset_] == '+' || text_[offset_] == '-')) ++offset_;
    if (offset_ >= text_.size()) return std::unexpected(error(syntax::kEofValue));
    // An exponent needs a digit after its optional sign: "1e" and "1e+" fail at the end, and "1ex"
    // fails after the 'x'.
    if (!is_digit(text_[offset_++])) return std::unexpected(error(syntax::kInvalidNumber));
    while (next_is_digit()) ++offset_;
  }

  if (integral && !overflow) {
    if (!negative) return Number::unsigned_integer(magnitude);
    constexpr std::uint64_t kMinMagnitude = std::uint64_t{1} << 63;
    // Unsigned subtraction wraps to the two's-complement pattern, so magnitudes up to 2^63 fit:
    // "-9223372036854775808" gives the int64 minimum, and one more goes to the double path.
    if (magnitude != 0 && magnitude <= kMinMagnitude) {
      return Number::signed_integer(static_cast<std::int64_t>(0 - magnitude));
    }
    // A signed integer cannot hold the sign of "-0", so it becomes the double -0.0.
    if (magnitude == 0) return Number::real(-0.0);
  }

  // This point is reached for fractions, exponents and integers beyond 64 bits; from_chars reads
  // the whole text, sign included.
  const std::string_view number = text_.substr(start, offset_ - start);
  double value = 0.0;
  const auto result = std::from_chars(number.data(), number.data() + number.size(), value);
  // from_chars reports both overflow and underflow as out of range; magnitude_overflows tells them
  // apart. Underflow becomes a zero of the right sign, so "1e-400" reads as 0.0.
  if (result.ec == std::errc::result_out_of_range) {
    if (magnitude_overflows(number)) return std::unexpected(error(syntax::kNumberOutOfRange));
    value = negative ? -0.0 : 0.0;
  } else if (result.ec != std::errc() || !std::isfinite(value)) {
    return std::unexpected(error(syntax::kNumberOutOfRange));
  }
  return Number::real(value);
}

std::expected<unsigned, Error> Reader::parse_hex4() {
  // With fewer than four bytes left, the offset moves to the end, so the error is placed at the
  // end of the text.
  if (text_.size() - offset_ < 4) {
    offset_ = text_.size();
    return std::unexpected(error(syntax::kEofString));
  }
  unsigned value = 0;
  bool valid = true;
  for (int k = 0; k < 4; ++k) {
    const int digit = hex_digit(text_[offset_ + static_cast<std::size_t>(k)]);
    if (digit < 0) valid = false;
    value = value * 16 + static_cast<unsigned>(std::max(digit, 0));
  }
  offset_ += 4;
  if (!valid) return std::unexpected(error(syntax::kInvalidEscape));
  return value;
}

// Called with the backslash already consumed; the decoded text is appended to out as UTF-8.
std::expected<void, Error> Reader::parse_escape(std::string& out) {
  if (offset_ >= text_.size()) return std::unexpected(error(syntax::kEofString));
  const char c = text_[offset_++];
  switch (c) {
    case '"': out += '"'; return {};
    case '\\': out += '\\'; return {};
    case '/': out += '/'; return {};
    case 'b': out += '\b'; return {};
    case 'f': out += '\f'; return {};
    case 'n': out += '\n'; return {};
    case 'r': out += '\r'; return {};
    case 't': out += '\t'; return {};
    case 'u': break;
    default: return std::unexpected(error(syntax::kInvalidEscape));
  }
  auto unit = parse_hex4();
  if (!unit) return std::unexpected(unit.error());
  if (is_low_surrogate(*unit)) return std::unexpected(error(syntax::kLoneLeadingSurrogate));
  if (!is_high_surrogate(*unit)) {
    append_utf8(out, *unit);
    return {};
  }
  // A leading surrogate: the trailing one must follow as the next escape.
  for (char expected : {'\\', 'u'}) {
    if (offset_ >= text_.size()) return std::unexpected(error(syntax::kEofString));
    if (text_[offset_++] != expected) {
      return std::unexpected(error(syntax::kUnexpectedEndOfHexEscape));
    }
  }
  auto trailing = parse_hex4();
  if (!trailing) return std::unexpected(trailing.error());
  if (!is_low_surrogate(*trailing)) return std::unexpected(error(syntax::kLoneLeadingSurrogate));
  append_utf8(out, code_point_from_surrogates(*unit, *trailing));
  return {};
}

std::expected<std::string_view, Error> Reader::parse_string(std::string& scratch) {
  // Clearing here makes a view returned into scratch by an earlier call stale.
  scratch.clear();
  bool escaped = false;
  bool invalid_utf8 = false;  // reported at the closing quote, after any syntax fault
  // run marks the start of the plain stretch that has not been copied into scratch yet; it moves
  // past each escape.
  std::size_t run = offset_;
  const auto* const base = reinterpret_cast<const unsigned char*>(text_.data());
  const std::size_t size = text_.size();
  for (;;) {
    // Long runs of plain ASCII are skipped eight bytes at a time.
    while (offset_ + 8 <= size) {
      std::uint64_t word;
      // memcpy reads the word whatever its alignment; byte order does not matter, because every
      // lane is tested alike.
      std::memcpy(&word, base + offset_, sizeof word);
      if (word_needs_attention(word)) break;
      offset_ += 8;
    }
    // Then byte by byte to the end of the word that needed attention.
    const std::size_t window_end = std::min(offset_ + 8, size);
    bool stop = false;
    while (offset_ < window_end) {
      const unsigned char c = base[offset_];
      if (c == '"' || c == '\\' || c < 0x20) {
        stop = true;
        break;
      }
      if (c < 0x80) {
        ++offset_;
        continue;
      }
      const DecodedCharacter character = decode_utf8_at(text_, offset_);
      // An invalid byte is stepped over and remembered, so a later missing quote, bad escape or
      // control character is reported first.
      if (!character.valid) {
        invalid_utf8 = true;
        ++offset_;
      } else {
        offset_ += character.length;
      }
    }
    if (!stop && offset_ < size) continue;
    if (offset_ >= size) return std::unexpected(error(syntax::kEofString));
    const unsigned char c = base[offset_];
    if (c == '"') {
      std::string_view result;
      // Without escapes, the result is a view into the input and nothing is copied; with escapes,
      // the last stretch is appended and the view points into scratch.
      if (escaped) {
        scratch.append(text_, run, offset_ - run);
        result = scratch;
      } else {
        result = text_.substr(run, offset_ - run);
      }
      // The quote is consumed first, so an invalid UTF-8 error is placed after it.
      ++offset_;
      if (invalid_utf8) return std::unexpected(error(syntax::kInvalidUnicode));
      return result;
    }
    if (c == '\\') {
      scratch.append(text_, run, offset_ - run);
      escaped = true;
      ++offset_;
      if (auto ok = parse_escape(scratch); !ok) return std::unexpected(ok.error());
      run = offset_;
      continue;
    }
    // A raw byte below 0x20, such as a tab or line feed, may not appear inside a string.
    if (c < 0x20) {
      ++offset_;
      return std::unexpected(error(syntax::kControlCharacter));
    }
  }
}

std::expected<std::optional<std::string_view>, Error> Reader::next_member(bool& first,
                                                                          std::string& scratch) {
  // On the first call, '}' ends an empty object and anything else must be a quoted name. On later
  // calls a ',' must come first, and '}' right after it is a trailing comma. The '}' is never
  // consumed here.
  int c = peek();
  if (c == '}') return std::nullopt;
  if (c == ',' && !first) {
    advance();
    c = peek();
    if (c == '}') return std::unexpected(peek_error(syntax::kTrailingComma));
    if (c == kEnd) return std::unexpected(peek_error(syntax::kEofValue));
  } else {
    if (c == kEnd) return std::unexpected(peek_error(syntax::kEofObject));
    if (!first) return std::unexpected(peek_error(syntax::kExpectedObjectCommaOrEnd));
    first = false;
  }
  // This also catches a ',' before the first member, as in "{,".
  if (c != '"') return std::unexpected(peek_error(syntax::kKeyMustBeString));
  advance();
  return parse_string(scratch);
}

std::expected<void, Error> Reader::parse_colon() {
  const int c = peek();
  if (c == ':') {
    advance();
    return {};
  }
  if (c == kEnd) return std::unexpected(peek_error(syntax::kEofObject));
  return std::unexpected(peek_error(syntax::kExpectedColon));
}

std::expected<bool, Error> Reader::next_element(bool& first) {
  int c = peek();
  // Same scheme as next_member: ']' ends the array without being consumed, and a comma must be
  // followed by a value; "[1 2" fails below.
  if (c == ']') return false;
  if (c == ',' && !first) {
    advance();
    c = peek();
    if (c == ']') return std::unexpected(peek_error(syntax::kTrailingComma));
    if (c == kEnd) return std::unexpected(peek_error(syntax::kEofValue));
    return true;
  }
  if (c == kEnd) return std::unexpected(peek_error(syntax::kEofList));
  if (!first) return std::unexpected(peek_error(syntax::kExpectedListCommaOrEnd));
  first = false;
  return true;
}

std::expected<void, Error> Reader::close_object() {
  const int c = peek();
  if (c == '}') {
    advance();
    return {};
  }
  // A ',' where the typed reader stopped is reported as a trailing comma, and any other byte as
  // trailing characters.
  if (c == ',') return std::unexpected(peek_error(syntax::kTrailingComma));
  if (c == kEnd) return std::unexpected(peek_error(syntax::kEofObject));
  return std::unexpected(peek_error(syntax::kTrailingCharacters));
}

std::expected<void, Error> Reader::close_array() {
  const int c = peek();
  if (c == ']') {
    advance();
    return {};
  }
  if (c == ',') {
    // The comma is consumed to look past it: "[1,]" is a trailing comma, while extra elements such
    // as "[1,2]" read as a one-field record fail with trailing characters after the '2'.
    advance();
    if (peek() == ']') return std::unexpected(peek_error(syntax::kTrailingComma));
    return std::unexpected(peek_error(syntax::kTrailingCharacters));
  }
  if (c == kEnd) return std::unexpected(peek_error(syntax::kEofList));
  return std::unexpected(peek_error(syntax::kTrailingCharacters));
}

std::expected<void, Error> Reader::skip_value() {
  // Each call uses a fresh Walker with its own scratch, sharing this reader's offset and nesting
  // budget.
  auto skipped = Walker<SkipBuilder>(*this).value();
  if (!skipped) return std::unexpected(skipped.error());
  return {};
}

std::expected<Value, Error> Reader::read_value() { return Walker<ValueBuilder>(*this).value(); }

std::expected<void, Error> Reader::finish() {
  if (peek() != kEnd) return std::unexpected(peek_error(syntax::kTrailingCharacters));
  return {};
}

Error Reader::peek_invalid_type(std::string_view expected) {
  const int c = peek();
  std::string scratch;
  Found found;
  switch (c) {
    case kEnd:
      return peek_error(syntax::kEofValue);
    case 'n':
      advance();
      if (auto ok = parse_ident("ull"); !ok) return ok.error();
      found = Found::null();
      break;
    case 't':
      advance();
      if (auto ok = parse_ident("rue"); !ok) return ok.error();
      found = Found::of_bool(true);
      break;
    case 'f':
      advance();
      if (auto ok = parse_ident("alse"); !ok) return ok.error();
      found = Found::of_bool(false);
      break;
    case '"': {
      advance();
      auto text = parse_string(scratch);
      if (!text) return text.error();
      // *text can point into the local scratch, so the error is built here, before scratch goes
      // out of scope.
      return fix(invalid_type(Found::of_string(*text), expected));
    }
    // Arrays and objects are not consumed, so the error point stays just before their opening
    // byte.
    case '[':
      found = Found::sequence();
      break;
    case '{':
      found = Found::map();
      break;
    default:
      if (c == '-' || is_digit(c)) {
        auto number = parse_number();
        // A malformed scalar returns its syntax error with its own position; only the type error
        // is placed by fix, after the scalar.
        if (!number) return number.error();
        found = Found::of_number(*number);
        break;
      }
      return peek_error(syntax::kExpectedValue);
  }
  return fix(invalid_type(found, expected));
}

}  // namespace quorvane::json
