#pragma once

#include <expected>
#include <filesystem>
#include <string>

#include "label/gray_image.h"

namespace quorvane {

// Writes an 8-bit grayscale, non-interlaced PNG with the encoder's default compression,
// creating or truncating the file. Fails with the OS error text or the encoder's message.
[[nodiscard]] std::expected<void, std::string> write_gray_png(const std::filesystem::path& path,
                                                              const GrayImage& image);

}  // namespace quorvane
