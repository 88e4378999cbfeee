#pragma once

#include <cstdint>
#include <expected>
#include <memory>
#include <span>

#include "label/gray_image.h"
#include "label/label_error.h"

namespace quorvane {

// A drawing under way; finish() waits for it, once.
class PendingSvg {
 public:
  virtual ~PendingSvg() = default;
  [[nodiscard]] virtual std::expected<GrayImage, LabelError> finish() = 0;
};

// Turns the bytes of an SVG document into the gray logo, composited over white at the
// document's own size. Fails with Svg, or with Image "Memory limit exceeded".
class SvgRasterizer {
 public:
  virtual ~SvgRasterizer() = default;
  // Starts the drawing, which may go on while the caller does other work.
  [[nodiscard]] virtual std::unique_ptr<PendingSvg> start(std::span<const std::uint8_t> document) const = 0;
};

}  // namespace quorvane
