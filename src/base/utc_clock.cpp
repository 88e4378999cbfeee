/*
 * Reads the realtime clock and formats a UTC time as RFC 3339 text or as a compact stamp for file
 * names. Both formatters split the seconds into a civil date and time with to_civil, then print
 * the fields with snprintf. RFC 3339 output adds the shortest exact fraction of 3, 6 or 9 digits
 * and always the +00:00 offset.
 */
#include "base/utc_clock.h"

#include <time.h>

#include <cstdio>

namespace quorvane {
namespace {

// year is signed and 64-bit so years before 1 and far in the future fit; month runs 1 to 12 and
// day 1 to 31.
struct CivilTime {
  std::int64_t year;
  unsigned month;
  unsigned day;
  unsigned hour;
  unsigned minute;
  unsigned second;
};

// Proleptic Gregorian calendar from a day count (days since 1970-01-01), valid for any count.
CivilTime to_civil(std::int64_t seconds) {
  // Division truncates toward zero, so a negative remainder is moved into the previous day: -1
  // second gives days -1 and rest 86399, which prints as 23:59:59 on 1969-12-31.
  std::int64_t days = seconds / 86400;
  std::int64_t rest = seconds % 86400;
  if (rest < 0) {
    rest += 86400;
    --days;
  }
  days += 719468;
  // An era is 400 Gregorian years, 146097 days; subtracting 146096 first makes the division round
  // down for negative day counts.
  const std::int64_t era = (days >= 0 ? days : days - 146096) / 146097;
  const std::int64_t day_of_era = days - era * 146097;
  const std::int64_t year_of_era =
      (day_of_era - day_of_era / 1460 + day_of_era / 36524 - day_of_era / 146096) / 365;
  const std::int64_t day_of_year = day_of_era - (365 * year_of_era + year_of_era / 4 - year_of_era / 100);
  // month_index counts from March: 0 is March and 10 and 11 are January and February, which is why
  // those two add one to the year below.
  const std::int64_t month_index = (5 * day_of_year + 2) / 153;
  // Example: day_of_year 0 gives month_index 0 and day 0 - 0 + 1 = 1, which is March 1.
  const auto day = static_cast<unsigned>(day_of_year - (153 * month_index + 2) / 5 + 1);
  const auto month = static_cast<unsigned>(month_index < 10 ? month_index + 3 : month_index - 9);
  const std::int64_t year = year_of_era + era * 400 + (month <= 2 ? 1 : 0);
  return CivilTime{year,
                   month,
                   day,
                   static_cast<unsigned>(rest / 3600),
                   static_cast<unsigned>(rest % 3600 / 60),
                   static_cast<unsigned>(rest % 60)};
}

}  // namespace

UtcTime utc_now() {
  timespec now{};
  clock_gettime(CLOCK_REALTIME, &now);
  return UtcTime{static_cast<std::int64_t>(now.tv_sec), static_cast<std::uint32_t>(now.tv_nsec)};
}

std::string format_rfc3339(UtcTime time) {
  const CivilTime civil = to_civil(time.seconds);
  char buffer[64];
  int length = std::snprintf(buffer, sizeof buffer, "%04lld-%02u-%02uT%02u:%02u:%02u",
                             static_cast<long long>(civil.year), civil.month, civil.day, civil.hour,
                             civil.minute, civil.second);
  std::string out(buffer, static_cast<std::size_t>(length));
  // The modulo keeps an out-of-range nanoseconds field from printing more than nine digits.
  // Example: 123000000 prints .123, 123456000 prints .123456 and 5 prints .000000005.
  const std::uint32_t nanos = time.nanoseconds % 1000000000U;
  if (nanos != 0) {
    if (nanos % 1000000U == 0) {
      length = std::snprintf(buffer, sizeof buffer, ".%03u", nanos / 1000000U);
    } else if (nanos % 1000U == 0) {
      length = std::snprintf(buffer, sizeof buffer, ".%06u", nanos / 1000U);
    } else {
      length = std::snprintf(buffer, sizeof buffer, ".%09u", nanos);
    }
    out.append(buffer, static_cast<std::size_t>(length));
  }
  out += "+00:00";
  return out;
}

// Same fields as format_rfc3339 without separators, fraction or offset: the epoch gives
// 19700101-000000.
std::string format_file_stamp(UtcTime time) {
  const CivilTime civil = to_civil(time.seconds);
  char buffer[64];
  const int length = std::snprintf(buffer, sizeof buffer, "%04lld%02u%02u-%02u%02u%02u",
                                   static_cast<long long>(civil.year), civil.month, civil.day,
                                   civil.hour, civil.minute, civil.second);
  return std::string(buffer, static_cast<std::size_t>(length));
}

}  // namespace quorvane
