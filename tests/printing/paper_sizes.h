#pragma once

#include <cstdint>

namespace quorvane::testing {

// The label sizes the settings allow, and the driver's paper fields each asks for, in tenths of
// a millimetre.
struct LabelPaperSize {
  const char* description;
  float width_in;
  float height_in;
  std::int16_t paper_width;
  std::int16_t paper_length;
};

inline constexpr LabelPaperSize kLabelPaperSizes[] = {
    {"2 x 1 in", 2.0F, 1.0F, 508, 254},
    {"3 x 2 in", 3.0F, 2.0F, 762, 508},
    {"4 x 2 in", 4.0F, 2.0F, 1016, 508},
    {"40 x 14 mm", 1.5748031F, 0.55118114F, 400, 140},
};

}  // namespace quorvane::testing
