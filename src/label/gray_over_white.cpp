/*
 * Converts an RGBA image, four bytes a pixel, to one gray byte a pixel by luma composited over
 * white.
 */
#include "label/logo.h"
#include "label/luma_over_white.h"

namespace quorvane {

GrayImage gray_over_white(const RgbaImage& image) {
  GrayImage gray{image.width, image.height,
                 std::vector<std::uint8_t>(std::size_t{image.width} * image.height)};
  for (std::size_t i = 0; i < gray.pixels.size(); ++i) {
    const std::uint8_t* p = &image.pixels[i * 4];
    // Example: alpha 0 gives (0 + 255 * 255) / 255 = 255, white, whatever the color.
    gray.pixels[i] = luma_over_white(p[0], p[1], p[2], p[3]);
  }
  return gray;
}

}  // namespace quorvane
