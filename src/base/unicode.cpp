/*
 * Trims Unicode white space from UTF-8 text and upper-cases it, walking the text with
 * for_each_character from the UTF-8 helpers. Trimming keeps the span from the first to the last
 * character that is not valid white space. Upper-casing looks each code point up first among the
 * multi-character specials, then in the strided runs, and otherwise copies it unchanged. Bytes
 * that do not decode are copied as they are.
 */
#include "base/unicode.h"

#include <algorithm>
#include <cstdint>

#include "base/unicode_case_table.h"
#include "base/utf8_utf16.h"

namespace quorvane {
namespace {

bool is_white_space(std::uint32_t c) {
  return (c >= 0x09 && c <= 0x0D) || c == 0x20 || c == 0x85 || c == 0xA0 || c == 0x1680 ||
         (c >= 0x2000 && c <= 0x200A) || c == 0x2028 || c == 0x2029 || c == 0x202F ||
         c == 0x205F || c == 0x3000;
}

void append_upper(std::string& out, std::uint32_t c) {
  using namespace unicode_detail;
  const UpperSpecial* specials_end = kUpperSpecials + kUpperSpecialCount;
  // Specials are searched first: a code point found there is written as its whole UTF-8 text, and
  // the runs are not consulted.
  const UpperSpecial* special = std::lower_bound(
      kUpperSpecials, specials_end, c,
      [](const UpperSpecial& entry, std::uint32_t value) { return entry.code_point < value; });
  if (special != specials_end && special->code_point == c) {
    out += special->upper;
    return;
  }
  const UpperRun* runs_end = kUpperRuns + kUpperRunCount;
  // upper_bound finds the first run that starts after c, so the run before it is the last one
  // starting at or below c and the only one that can hold it: with runs starting at 10 and 20, c =
  // 15 lands on the run from 10.
  const UpperRun* run = std::upper_bound(
      kUpperRuns, runs_end, c,
      [](std::uint32_t value, const UpperRun& entry) { return value < entry.first; });
  if (run != kUpperRuns) {
    --run;
    // c must lie inside the run and on its stride: with first 0x100 and stride 2, 0x102 maps while
    // 0x101 falls through and is copied unchanged.
    if (c <= run->last && (c - run->first) % run->stride == 0) {
      // Widened to 64 bits so a negative delta is added without unsigned wrap-around before the
      // result is cast back.
      append_utf8(out, static_cast<std::uint32_t>(static_cast<std::int64_t>(c) + run->delta));
      return;
    }
  }
  append_utf8(out, c);
}

}  // namespace

std::string_view trim_white_space(std::string_view text) {
  // begin starts past the end and end at zero, so empty or all-white text leaves begin >= end.
  std::size_t begin = text.size();
  std::size_t end = 0;
  for_each_character(text, [&](const DecodedCharacter& c, std::size_t at) {
    // Invalid pieces carry U+FFFD as their code point, and the valid check keeps them from ever
    // counting as white space.
    if (c.valid && is_white_space(c.code_point)) return;
    begin = std::min(begin, at);
    end = at + c.length;
  });
  // An empty view at the end of text.
  if (begin >= end) return text.substr(text.size());
  return text.substr(begin, end - begin);
}

std::string to_upper_full(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for_each_character(text, [&](const DecodedCharacter& c, std::size_t at) {
    if (c.valid) {
      append_upper(out, c.code_point);
    } else {
      // Not UTF-8: the bytes are kept as they are.
      out.append(text.substr(at, c.length));
    }
  });
  return out;
}

}  // namespace quorvane
