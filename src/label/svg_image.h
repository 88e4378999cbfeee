#pragma once

#include <cstdint>
#include <expected>
#include <span>
#include <string>

#include "label/rgba_image.h"

namespace quorvane {

// Renders an SVG document (plain or gzip-compressed) at its own size, 96 pixels per inch,
// 100 x 100 when it declares no size; text is not drawn and nothing outside the document is
// fetched. Returns unpremultiplied RGBA, or the parser's text ("SVG has an invalid size", ...).
[[nodiscard]] std::expected<RgbaImage, std::string> render_svg(std::span<const std::uint8_t> data);

}  // namespace quorvane
