#pragma once

#include <expected>
#include <filesystem>
#include <string>

#include "label/gray_image.h"
#include "label/rgba_image.h"

namespace quorvane {

// Reads a PNG file whole and decodes it. A missing or unreadable file gives the OS error text
// ("No such file or directory (os error 2)"); a decode failure gives the decoder's text, the
// same as for a PNG logo ("Format error decoding PNG: ...").
[[nodiscard]] std::expected<RgbaImage, std::string> read_png_file_rgba(
    const std::filesystem::path& path);

// As read_png_file_rgba, then each pixel to its BT.709 luma (54 R + 183 G + 19 B) >> 8; alpha is
// dropped, so a gray PNG comes back unchanged.
[[nodiscard]] std::expected<GrayImage, std::string> read_png_file_gray(
    const std::filesystem::path& path);

}  // namespace quorvane
