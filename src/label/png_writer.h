#pragma once

#include <expected>
#include <filesystem>
#include <string>

#include "label/gray_image.h"

namespace quorvane {

// Writes an 8-bit grayscale, non-interlaced PNG into a new file at `path`, which must not exist
// yet, readable by the user alone. Fails with the OS error text or the encoder's message, and
// leaves no file behind then.
[[nodiscard]] std::expected<void, std::string> write_gray_png(const std::filesystem::path& path,
                                                              const GrayImage& image);

}  // namespace quorvane
