#pragma once

#include <cstdint>
#include <expected>
#include <span>
#include <vector>

#include "label/svg_reply.h"

namespace quorvane {

// The document as the SVG library may see it: inflated when it starts with the gzip magic bytes
// (Memory past the image budget, "provided data has a malformed GZip content" when broken),
// valid UTF-8 ("provided data has not an UTF-8 encoding"), and with at most a million elements
// ("the maximum number of SVG elements has been reached"). It has room for a terminator.
[[nodiscard]] std::expected<std::vector<std::uint8_t>, SvgRenderFailure> checked_svg_text(
    std::span<const std::uint8_t> data);

}  // namespace quorvane
