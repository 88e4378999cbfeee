#pragma once

#include <cstdint>
#include <string>

namespace quorvane {

// Seconds since the Unix epoch, and the part below the second.
struct UtcTime {
  std::int64_t seconds = 0;
  std::uint32_t nanoseconds = 0;
};

[[nodiscard]] UtcTime utc_now();

// "2026-12-16T04:46:35.123+00:00": no fraction when the nanoseconds are zero, otherwise the
// fewest of 3, 6 or 9 digits that hold them exactly.
[[nodiscard]] std::string format_rfc3339(UtcTime time);

// "%Y%m%d-%H%M%S", for file names.
[[nodiscard]] std::string format_file_stamp(UtcTime time);

}  // namespace quorvane
