#include "label/logo.h"

namespace quorvane {

GrayImage gray_over_white(const RgbaImage& image) {
  GrayImage gray{image.width, image.height,
                 std::vector<std::uint8_t>(std::size_t{image.width} * image.height)};
  for (std::size_t i = 0; i < gray.pixels.size(); ++i) {
    const std::uint8_t* p = &image.pixels[i * 4];
    const std::uint32_t luma = (54U * p[0] + 183U * p[1] + 19U * p[2]) >> 8;
    const std::uint32_t alpha = p[3];
    gray.pixels[i] = static_cast<std::uint8_t>((luma * alpha + 255U * (255U - alpha)) / 255U);
  }
  return gray;
}

}  // namespace quorvane
