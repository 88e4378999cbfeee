#pragma once

#include <cstdint>
#include <expected>
#include <span>

#include "label/gray_image.h"
#include "label/label_error.h"

namespace quorvane {

// Turns the bytes of an SVG document into the gray logo, composited over white at the
// document's own size. Fails with Svg, or with Image "Memory limit exceeded".
class SvgRasterizer {
 public:
  virtual ~SvgRasterizer() = default;
  [[nodiscard]] virtual std::expected<GrayImage, LabelError> rasterize(
      std::span<const std::uint8_t> document) const = 0;
};

}  // namespace quorvane
