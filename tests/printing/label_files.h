#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>

#include <gtest/gtest.h>

#include "label/gray_image.h"
#include "label/png_writer.h"

namespace quorvane::testing {

// A gray image whose pixel at (x, y) is shade(x, y).
inline GrayImage gray_image(std::uint32_t width, std::uint32_t height,
                            const std::function<std::uint8_t(std::uint32_t, std::uint32_t)>& shade) {
  GrayImage image{width, height, std::vector<std::uint8_t>(std::size_t{width} * height)};
  for (std::uint32_t y = 0; y < height; ++y) {
    for (std::uint32_t x = 0; x < width; ++x) image.pixels[std::size_t{y} * width + x] = shade(x, y);
  }
  return image;
}

// Writes `image` as an 8-bit gray PNG label file, in place of one of the same name.
inline std::filesystem::path write_label(const std::filesystem::path& folder, const GrayImage& image,
                                         const std::string& name = "label.png") {
  std::filesystem::path path = folder / name;
  std::filesystem::remove(path);
  auto written = write_gray_png(path, image);
  EXPECT_TRUE(written.has_value()) << (written ? "" : written.error());
  return path;
}

}  // namespace quorvane::testing
