#pragma once

#include <expected>
#include <memory>
#include <string_view>

#include "label/gray_image.h"
#include "label/label_error.h"
#include "label/rgba_image.h"
#include "label/svg_rasterizer.h"

namespace quorvane {

// A logo being decoded; finish() gives the result.
class LogoDecoding {
 public:
  explicit LogoDecoding(std::expected<GrayImage, LabelError> ready) : ready_(std::move(ready)) {}
  explicit LogoDecoding(std::unique_ptr<PendingSvg> pending) : pending_(std::move(pending)) {}
  // Once only.
  [[nodiscard]] std::expected<GrayImage, LabelError> finish() {
    return pending_ ? pending_->finish() : std::move(ready_);
  }

 private:
  std::expected<GrayImage, LabelError> ready_ = std::unexpected(LabelError::invalid_logo());
  std::unique_ptr<PendingSvg> pending_;
};

// Starts decoding a logo data URL (SVG by media type, else PNG or JPEG by content) into a gray
// image composited over white, at the image's own pixel size (both sides at least 1). An SVG
// document goes to `svg` and may be drawn while the caller does other work. Fails with
// InvalidLogo, Image or Svg.
[[nodiscard]] LogoDecoding start_logo_decoding(std::string_view logo_data, const SvgRasterizer& svg);

// Each pixel's BT.709 luma in 1/256 steps, composited over white by its alpha.
[[nodiscard]] GrayImage gray_over_white(const RgbaImage& image);

}  // namespace quorvane
