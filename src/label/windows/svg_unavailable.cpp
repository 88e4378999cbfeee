#include "label/svg_image.h"

namespace quorvane {

// The Windows build has no SVG rasteriser yet: an SVG logo fails as a document that cannot be
// drawn, and the label is not printed.
std::expected<RgbaImage, std::string> render_svg(std::span<const std::uint8_t>) {
  return std::unexpected(std::string("SVG logos cannot be drawn by this Windows build"));
}

}  // namespace quorvane
