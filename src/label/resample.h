#pragma once

#include <cstdint>

#include "label/gray_image.h"

namespace quorvane {

// Separable three-lobe Lanczos resampling, vertical pass first, with the support widened by the
// reduction factor when shrinking. Same size gives an unchanged copy; a zero target size gives an
// empty image of that size.
[[nodiscard]] GrayImage resize_lanczos3(const GrayImage& image, std::uint32_t width,
                                        std::uint32_t height);

// Column x, row y goes to column (height - 1 - y), row x.
[[nodiscard]] GrayImage rotate90_clockwise(const GrayImage& image);

// Copies source onto target with its top-left corner at (x, y); pixels replace, what falls
// outside target is dropped, negative positions are allowed.
void copy_clipped(const GrayImage& source, GrayImage& target, std::int64_t x, std::int64_t y);

}  // namespace quorvane
