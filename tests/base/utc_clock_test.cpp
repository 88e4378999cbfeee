/*
 * Tests UtcTime formatting. format_rfc3339 always writes a "+00:00" offset and a fraction of 0, 3,
 * 6 or 9 digits, the fewest that hold the nanoseconds exactly. format_file_stamp leaves out the
 * separators and the fraction. utc_now is checked against std::time read before and after it.
 */
#include "base/utc_clock.h"

#include <gtest/gtest.h>

#include <ctime>

namespace quorvane {
namespace {

TEST(FormatRfc3339, WritesTheFewestFractionDigitsThatHoldTheTime) {
  struct Case {
    UtcTime time;
    const char* text;
  };
  // 1797310795 is 2026-12-15T04:59:55Z.
  const Case cases[] = {
      {{0, 0}, "1970-01-01T00:00:00+00:00"},
      {{1797310795, 0}, "2026-12-15T04:59:55+00:00"},
      {{1797310795, 123000000}, "2026-12-15T04:59:55.123+00:00"},
      {{1797310795, 100000000}, "2026-12-15T04:59:55.100+00:00"},
      {{1797310795, 1000000}, "2026-12-15T04:59:55.001+00:00"},
      {{1797310795, 123456000}, "2026-12-15T04:59:55.123456+00:00"},
      {{1797310795, 1000}, "2026-12-15T04:59:55.000001+00:00"},
      {{1797310795, 123456789}, "2026-12-15T04:59:55.123456789+00:00"},
      {{1797310795, 1}, "2026-12-15T04:59:55.000000001+00:00"},
      {{951782400, 0}, "2000-02-29T00:00:00+00:00"},
      {{4102444799, 999999999}, "2099-12-31T23:59:59.999999999+00:00"},
      {{-1, 0}, "1969-12-31T23:59:59+00:00"},
  };
  // Fractions take the shortest group of three digits: 1000000 ns is whole milliseconds and gives
  // ".001", 1000 ns needs microseconds and gives ".000001", and 100000000 keeps ".100". Negative
  // seconds fall before the epoch.
  for (const Case& row : cases) {
    EXPECT_EQ(format_rfc3339(row.time), row.text) << row.time.seconds;
  }
}

TEST(FormatFileStamp, WritesDateAndTimeWithoutSeparatorsOrFraction) {
  // With 999000000 ns the stamp still shows 55 seconds, so the fraction is cut off, not rounded.
  EXPECT_EQ(format_file_stamp({1797310795, 999000000}), "20261215-045955");
  EXPECT_EQ(format_file_stamp({0, 0}), "19700101-000000");
}

TEST(UtcNow, FollowsTheSystemClock) {
  const std::time_t before = std::time(nullptr);
  const UtcTime now = utc_now();
  const std::time_t after = std::time(nullptr);
  EXPECT_GE(now.seconds, before);
  EXPECT_LE(now.seconds, after);
  // The nanosecond part must stay below one whole second.
  EXPECT_LT(now.nanoseconds, 1000000000U);
}

}  // namespace
}  // namespace quorvane
