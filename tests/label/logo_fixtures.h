/*
 * Inline helpers shared by the logo tests: data URL building, a one-string view of a decode
 * result, an SVG logo that embeds a PNG, and a check that all pixels are the same.
 */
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

// The media type is a parameter so tests can mislabel content, for example a JPEG sent as
// image/png.
inline std::string png_url(const std::vector<std::uint8_t>& png, std::string_view media = "image/png") {
  return "data:" + std::string(media) + ";base64," + base64(png);
}

// Turns success into "ok", so that one string comparison covers both outcomes.
inline std::string text_of(const std::expected<GrayImage, LabelError>& result) {
  return result ? std::string("ok") : result.error().text();
}

// An 8 x 8 SVG logo whose whole area is a black PNG embedded as a data URL.
inline std::string embedded_black_png_logo() {
  return "data:image/svg+xml;base64," +
         base64("<svg xmlns='http://www.w3.org/2000/svg' xmlns:xlink='http://www.w3.org/1999/xlink' "
                "width='8' height='8'><image width='8' height='8' preserveAspectRatio='none' "
                "xlink:href='" + png_url(make_png(1, 1, 0, {0})) + "'/></svg>");
}

// Returns true for an image with no pixels, since std::all_of holds on an empty range.
inline bool all_equal(const GrayImage& image, std::uint8_t value) {
  return std::all_of(image.pixels.begin(), image.pixels.end(), [&](auto p) { return p == value; });
}

}  // namespace quorvane::testing
