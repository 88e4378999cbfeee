/*
 * Works out the pixel size of an SVG document and splits its canvas into pieces no larger than the
 * tile limits. absolute_pixels and svg_document_size turn the declared width, height and viewBox
 * into pixels; svg_canvas rounds that size, checks it against the image budget and returns the
 * zeroed gray image, one surface size that fits every piece with its margin, and the pieces row by
 * row from the top left.
 */
#include "label/svg_helper/svg_canvas.h"

#include <algorithm>
#include <cmath>

#include "label/numeric.h"
#include "label/raster_image.h"

namespace quorvane {

namespace {

// E.g. 2.54 cm, 72 pt and 6 pc each come to 96 pixels.
constexpr double kPixelsPerInch = 96.0;

// The renderers clip shapes at a surface's edges, which shifts the anti-aliasing of the pixels
// there a little; a piece is drawn with this much canvas around it, and only its inside is kept.
constexpr std::uint32_t kTileMargin = 8;

SvgRenderFailure svg_failure(std::string text) { return {SvgRenderFailure::Kind::Svg, std::move(text)}; }

}  // namespace

std::optional<double> absolute_pixels(double length, SvgUnit unit) {
  switch (unit) {
    case SvgUnit::Px: return length;
    case SvgUnit::In: return length * kPixelsPerInch;
    case SvgUnit::Cm: return length * kPixelsPerInch / 2.54;
    case SvgUnit::Mm: return length * kPixelsPerInch / 25.4;
    case SvgUnit::Pt: return length * kPixelsPerInch / 72.0;
    case SvgUnit::Pc: return length * kPixelsPerInch / 6.0;
    // The default font size is 12 pixels.
    case SvgUnit::Em: return length * 12.0;
    case SvgUnit::Ex: return length * 6.0;
    case SvgUnit::Relative: return std::nullopt;
  }
  // Reached only for a value outside the enumerators.
  return std::nullopt;
}

SvgDocumentSize svg_document_size(std::optional<double> w, std::optional<double> h,
                                  std::optional<SvgViewBox> viewbox) {
  // With both sides absolute the viewBox plays no part.
  if (w && h) return {*w, *h};
  if (viewbox) {
    // E.g. width 200 with a 100 by 50 viewBox gives height 100.
    if (w) return {*w, *w * viewbox->height / viewbox->width};
    if (h) return {*h * viewbox->width / viewbox->height, *h};
    return {viewbox->width, viewbox->height};
  }
  return {w.value_or(100.0), h.value_or(100.0)};
}

std::expected<SvgCanvas, SvgRenderFailure> svg_canvas(const SvgDocumentSize& size, const SvgTileLimits& limits) {
  // Rejects NaN, infinities, zero and negative sizes.
  if (!std::isfinite(size.width) || !std::isfinite(size.height) || size.width <= 0 || size.height <= 0) {
    return std::unexpected(svg_failure("SVG has an invalid size"));
  }
  std::uint32_t w = label_math::to_u32(label_math::round_half_away(static_cast<float>(size.width)));
  std::uint32_t h = label_math::to_u32(label_math::round_half_away(static_cast<float>(size.height)));
  // A side that rounds to 0, such as 0.4, becomes 1.
  w = std::max<std::uint32_t>(w, 1);
  h = std::max<std::uint32_t>(h, 1);
  // Widths from 2^29 up are refused, so a row of w pixels at 4 bytes stays below 2^31.
  if (w >= 536'870'912 || std::uint64_t{w} * h * 4 > kImageMemoryLimit) {
    return std::unexpected(svg_failure("SVG has invalid dimensions"));
  }

  const bool whole = w <= limits.max_side && h <= limits.max_side && std::uint64_t{w} * h <= limits.max_pixels;
  // A canvas within the limits is drawn at once, with no margin.
  const std::uint32_t margin = whole ? 0 : kTileMargin;
  // Taking the max first keeps the subtraction from wrapping and leaves at least 1; e.g. 32767
  // with margin 8 gives 32751.
  const std::uint32_t max_side = std::max<std::uint32_t>(limits.max_side, 2 * margin + 1) - 2 * margin;
  const std::uint32_t tile_width = std::min(w, max_side);
  // E.g. width 40000 with default limits: pieces 32751 wide, 2^24 / 32751 = 512 rows high, on a
  // 32767 by 528 surface.
  const std::uint32_t tile_height = static_cast<std::uint32_t>(
      std::clamp<std::uint64_t>(limits.max_pixels / tile_width, 1, std::min(h, max_side)));
  SvgCanvas canvas{GrayImage{w, h, std::vector<std::uint8_t>(std::size_t{w} * h)}, tile_width + 2 * margin,
                   tile_height + 2 * margin, {}};
  for (std::uint32_t y = 0; y < h; y += tile_height) {
    for (std::uint32_t x = 0; x < w; x += tile_width) {
      // The last piece of a row or column is cut to what is left of the canvas.
      canvas.tiles.push_back({x, y, std::min(tile_width, w - x), std::min(tile_height, h - y), margin});
    }
  }
  return canvas;
}

}  // namespace quorvane
