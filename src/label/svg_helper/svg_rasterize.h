#pragma once

#include <cstdint>
#include <span>

#include "label/svg_helper/svg_canvas.h"
#include "label/svg_reply.h"

namespace quorvane {

// Renders an SVG document (plain or gzip-compressed) at its own size, 96 pixels per inch,
// 100 x 100 when it declares no size, and composites it over white into gray. Text is never
// drawn and nothing outside the document is fetched. Fails with the parser's text ("SVG has an
// invalid size", ...), "SVG has invalid dimensions" when the canvas in RGBA would not fit the
// image budget, or Memory when inflating the document would pass it.
//
// Runs the library in this process: it is meant for the renderer process, which bounds what the
// library can do to it. Each system has its own library: librsvg on Linux, nanosvg on Windows,
// which draws no embedded images, filters, masks or clip paths either.
[[nodiscard]] SvgRenderResult rasterize_svg(std::span<const std::uint8_t> data,
                                            const SvgTileLimits& tiles = {});

}  // namespace quorvane
