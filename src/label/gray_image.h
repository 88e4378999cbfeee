#pragma once

#include <cstdint>
#include <vector>

namespace quorvane {

// One byte a pixel, row after row from the top; 0 is black and 255 white.
struct GrayImage {
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  std::vector<std::uint8_t> pixels;

  bool operator==(const GrayImage&) const = default;
};

}  // namespace quorvane
