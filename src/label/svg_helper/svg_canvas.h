#pragma once

#include <cstdint>
#include <expected>
#include <optional>
#include <vector>

#include "label/svg_reply.h"

namespace quorvane {

// The largest surface drawn at once; a larger canvas is drawn piece by piece, each piece with a
// little of the canvas around it.
struct SvgTileLimits {
  std::uint32_t max_side = 32767;  // cairo's limit for one side of an image surface
  std::uint64_t max_pixels = std::uint64_t{1} << 24;
};

enum class SvgUnit { Px, In, Cm, Mm, Pt, Pc, Em, Ex, Relative };

// A length in pixels at 96 per inch; none for a relative one (a percentage), which leaves the
// side to the viewBox.
[[nodiscard]] std::optional<double> absolute_pixels(double length, SvgUnit unit);

struct SvgViewBox {
  double width = 0;
  double height = 0;
};

struct SvgDocumentSize {
  double width = 0;
  double height = 0;
};

// Width and height where they are absolute; a missing side follows the viewBox's aspect, or the
// whole viewBox, or 100 pixels without one.
[[nodiscard]] SvgDocumentSize svg_document_size(std::optional<double> width, std::optional<double> height,
                                                std::optional<SvgViewBox> viewbox);

// One piece of the canvas: its place and size, and the margin drawn around it.
struct SvgTile {
  std::uint32_t x = 0;
  std::uint32_t y = 0;
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  std::uint32_t margin = 0;
};

// The canvas of a document of that size: the gray image to fill (all black), the surface size
// that every piece fits in with its margin, and the pieces. Fails with "SVG has an invalid size"
// or, when the canvas in RGBA would not fit the image budget, "SVG has invalid dimensions".
struct SvgCanvas {
  GrayImage image;
  std::uint32_t surface_width = 0;
  std::uint32_t surface_height = 0;
  std::vector<SvgTile> tiles;
};
[[nodiscard]] std::expected<SvgCanvas, SvgRenderFailure> svg_canvas(const SvgDocumentSize& size,
                                                                    const SvgTileLimits& limits);

}  // namespace quorvane
