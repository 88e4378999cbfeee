/*
 * Turns settings into pixel geometry. compute_label_layout sizes the label from paper inches and
 * dpi, places an optional logo box at the left and gives the rest to the text box.
 * compute_calibration scales the finished label by a percentage, centres it and shifts it by
 * millimetre offsets. Values are rounded half away from zero.
 */
#include "label/label_geometry.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "label/numeric.h"

namespace quorvane {

using label_math::round_half_away;
using label_math::sub_floor0;
using label_math::to_s64;
using label_math::to_u32;

namespace {

std::int64_t saturating_add(std::int64_t a, std::int64_t b) {
  std::int64_t sum = 0;
  // On overflow the result sticks at the limit in b's direction, since only a b with the same sign
  // as a can overflow.
  if (__builtin_add_overflow(a, b, &sum)) {
    return b > 0 ? std::numeric_limits<std::int64_t>::max()
                 : std::numeric_limits<std::int64_t>::min();
  }
  return sum;
}

// Twice the margin would overflow 32 bits for absurd resolutions; the difference stops at 0.
std::uint32_t less_two_margins(std::uint32_t size, std::uint32_t margin) {
  const std::uint64_t twice = 2ULL * margin;
  return size > twice ? static_cast<std::uint32_t>(size - twice) : 0;
}

}  // namespace

LabelLayout compute_label_layout(const AppSettings& settings, std::optional<PixelSize> logo_size) {
  LabelLayout layout;
  const float d = static_cast<float>(settings.dpi);
  // Example: at 300 dpi, a 2 x 1 in paper gives 600 x 300 pixels and a margin of round(0.08 * 300)
  // = 24.
  layout.label.width = to_u32(round_half_away(settings.paperWidthIn * d));
  layout.label.height = to_u32(round_half_away(settings.paperHeightIn * d));
  layout.margin = to_u32(round_half_away(0.08F * d));
  const std::uint32_t width = layout.label.width;
  const std::uint32_t height = layout.label.height;
  const std::uint32_t m = layout.margin;

  if (logo_size) {
    // Continuing: the box is 168 - 24 = 144 wide and 300 - 48 = 252 high; a 100 x 50 logo scales
    // by min(1.44, 5.04) = 1.44 to 144 x 72, placed at x 24, y (300 - 72) / 2 = 114.
    const std::uint32_t box_w = sub_floor0(to_u32(static_cast<float>(width) * 0.28F), m);
    const std::uint32_t box_h = less_two_margins(height, m);
    layout.logo_box = {box_w, box_h};
    const float sx = static_cast<float>(box_w) / static_cast<float>(logo_size->width);
    const float sy = static_cast<float>(box_h) / static_cast<float>(logo_size->height);
    // A NaN ratio from 0 / 0 is ignored in favour of the other axis; otherwise the smaller ratio
    // is taken, so the logo fits both sides of the box.
    float s = std::isnan(sx) ? sy : std::isnan(sy) ? sx : std::min(sx, sy);
    const float lw = static_cast<float>(logo_size->width) * s;
    const float lh = static_cast<float>(logo_size->height) * s;
    // The logo is at least 1 x 1 even when its box is empty.
    layout.logo.width = to_u32(round_half_away(std::fmax(lw, 1.0F)));
    layout.logo.height = to_u32(round_half_away(std::fmax(lh, 1.0F)));
    layout.logo_x = m + sub_floor0(box_w, layout.logo.width) / 2;
    // The logo is centred on the full label height, not within the margins.
    layout.logo_y = sub_floor0(height, layout.logo.height) / 2;
  }

  layout.text_left = m + layout.logo_box.width;
  layout.text_top = m;
  // Continuing: the text starts at x 168 and is (600 - 48) - 144 = 408 by 252, with a first size
  // of 0.82 * 252 = 206.64.
  layout.text_box.width = sub_floor0(less_two_margins(width, m), layout.logo_box.width);
  layout.text_box.height = less_two_margins(height, m);
  layout.first_text_size = 0.82F * static_cast<float>(layout.text_box.height);
  return layout;
}

Calibration compute_calibration(const AppSettings& settings, PixelSize label) {
  Calibration calibration;
  const float d = static_cast<float>(settings.dpi);
  const float f = settings.scalePercent / 100.0F;
  calibration.scaled.width =
      to_u32(std::fmax(round_half_away(static_cast<float>(label.width) * f), 1.0F));
  calibration.scaled.height =
      to_u32(std::fmax(round_half_away(static_cast<float>(label.height) * f), 1.0F));
  // Millimetres become pixels, e.g. 2 mm at 300 dpi is 23.6, rounded to 24.
  calibration.offset_x = to_s64(round_half_away(settings.offsetXMm / 25.4F * d));
  calibration.offset_y = to_s64(round_half_away(settings.offsetYMm / 25.4F * d));
  const std::int64_t dx =
      (static_cast<std::int64_t>(label.width) - static_cast<std::int64_t>(calibration.scaled.width)) / 2;
  const std::int64_t dy =
      (static_cast<std::int64_t>(label.height) - static_cast<std::int64_t>(calibration.scaled.height)) / 2;
  // The scaled label is centred, then shifted: 600 wide at 90% is 540, dx is 30, and an offset of
  // 24 gives x 54.
  calibration.x = saturating_add(dx, calibration.offset_x);
  calibration.y = saturating_add(dy, calibration.offset_y);
  return calibration;
}

}  // namespace quorvane
