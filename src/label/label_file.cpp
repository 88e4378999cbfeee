/*
 * Reads a PNG file into RGBA, or into gray by a weighted sum of red, green and blue.
 */
#include "label/label_file.h"

#include <vector>

#include "base/file_io.h"
#include "label/raster_image.h"

namespace quorvane {

std::expected<RgbaImage, std::string> read_png_file_rgba(const std::filesystem::path& path) {
  auto bytes = read_whole_file(path);
  if (!bytes) return std::unexpected(std::move(bytes.error()));
  return decode_png(*bytes);
}

std::expected<GrayImage, std::string> read_png_file_gray(const std::filesystem::path& path) {
  auto rgba = read_png_file_rgba(path);
  if (!rgba) return std::unexpected(std::move(rgba.error()));
  GrayImage gray{rgba->width, rgba->height,
                 std::vector<std::uint8_t>(std::size_t{rgba->width} * rgba->height)};
  for (std::size_t i = 0; i < gray.pixels.size(); ++i) {
    const std::uint8_t* p = &rgba->pixels[i * 4];
    // The weights add up to 256, so when all three channels are equal the value comes back
    // unchanged: 256 * v >> 8 = v, e.g. white stays 255.
    gray.pixels[i] = static_cast<std::uint8_t>((54U * p[0] + 183U * p[1] + 19U * p[2]) >> 8);
  }
  return gray;
}

}  // namespace quorvane
