#pragma once

#include <cstdint>
#include <vector>

namespace quorvane {

// Four bytes a pixel (R, G, B, A, not premultiplied), row after row from the top.
struct RgbaImage {
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  std::vector<std::uint8_t> pixels;

  bool operator==(const RgbaImage&) const = default;
};

}  // namespace quorvane
