#pragma once

#include <cstdint>
#include <optional>

#include "settings/app_settings.h"

namespace quorvane {

struct PixelSize {
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  bool operator==(const PixelSize&) const = default;
};

// Where a label's parts go, in pixels of the W x H label image.
struct LabelLayout {
  PixelSize label;
  std::uint32_t margin = 0;
  // Zero-sized without a logo.
  PixelSize logo_box;
  PixelSize logo;
  std::uint32_t logo_x = 0;
  std::uint32_t logo_y = 0;
  std::uint32_t text_left = 0;
  std::uint32_t text_top = 0;
  PixelSize text_box;
  // The first em size the size search tries.
  float first_text_size = 0.0F;
};

// logo_size is the decoded logo's own size, or nothing without a logo.
[[nodiscard]] LabelLayout compute_label_layout(const AppSettings& settings,
                                               std::optional<PixelSize> logo_size);

// How the drawn label is scaled and moved into the final image of the same size.
struct Calibration {
  PixelSize scaled;
  std::int64_t offset_x = 0;
  std::int64_t offset_y = 0;
  // Top-left corner of the scaled label in the final image; may be negative.
  std::int64_t x = 0;
  std::int64_t y = 0;
};

[[nodiscard]] Calibration compute_calibration(const AppSettings& settings, PixelSize label);

}  // namespace quorvane
