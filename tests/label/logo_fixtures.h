#pragma once

#include <algorithm>
#include <expected>
#include <string>
#include <string_view>
#include <vector>

#include "image_fixtures.h"
#include "label/label_error.h"
#include "label/gray_image.h"

namespace quorvane::testing {

inline std::string png_url(const std::vector<std::uint8_t>& png, std::string_view media = "image/png") {
  return "data:" + std::string(media) + ";base64," + base64(png);
}

inline std::string text_of(const std::expected<GrayImage, LabelError>& result) {
  return result ? std::string("ok") : label_error_text(result.error());
}

inline bool all_equal(const GrayImage& image, std::uint8_t value) {
  return std::all_of(image.pixels.begin(), image.pixels.end(), [&](auto p) { return p == value; });
}

}  // namespace quorvane::testing
