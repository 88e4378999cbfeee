#pragma once

#include <cstdint>

namespace quorvane {

// One pixel's BT.709 luma in 1/256 steps, composited over white by its (unpremultiplied) alpha.
[[nodiscard]] inline std::uint8_t luma_over_white(std::uint32_t r, std::uint32_t g, std::uint32_t b,
                                                  std::uint32_t alpha) {
  const std::uint32_t luma = (54U * r + 183U * g + 19U * b) >> 8;
  return static_cast<std::uint8_t>((luma * alpha + 255U * (255U - alpha)) / 255U);
}

}  // namespace quorvane
