#pragma once

#include <cstdint>
#include <expected>
#include <span>
#include <string>

#include "label/rgba_image.h"

namespace quorvane {

// Decoding may hold at most this much memory for one image.
inline constexpr std::uint64_t kImageMemoryLimit = 512ULL * 1024 * 1024;

// Recognises PNG or JPEG by content and decodes it to 8-bit RGBA. Fails with the decoder's text:
// "The image format could not be determined", "The image format GIF is not supported",
// "Memory limit exceeded" or "Format error decoding PNG: ...".
[[nodiscard]] std::expected<RgbaImage, std::string> decode_raster_image(
    std::span<const std::uint8_t> data);

// Decodes data as PNG whatever it holds.
[[nodiscard]] std::expected<RgbaImage, std::string> decode_png(std::span<const std::uint8_t> data);

}  // namespace quorvane
