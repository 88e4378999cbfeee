#pragma once

// Private to base/unicode.cpp: the generated upper-case tables.

#include <cstddef>
#include <cstdint>

namespace quorvane::unicode_detail {

// Code points first, first + stride, ... up to last map to themselves plus delta.
struct UpperRun {
  std::uint32_t first;
  std::uint32_t last;
  std::int32_t delta;
  std::uint32_t stride;
};

// A code point whose upper case is more than one code point, as UTF-8.
struct UpperSpecial {
  std::uint32_t code_point;
  const char* upper;
};

// Both tables are sorted by code point.
extern const UpperRun kUpperRuns[];
extern const std::size_t kUpperRunCount;
extern const UpperSpecial kUpperSpecials[];
extern const std::size_t kUpperSpecialCount;

}  // namespace quorvane::unicode_detail
