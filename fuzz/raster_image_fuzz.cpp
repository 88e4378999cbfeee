// Feeds raw image bytes through what a logo goes through once its data URL is unpacked: content
// sniffing, PNG or JPEG decoding, the gray-over-white step and the resampling into a label's logo
// box. A PNG is tried a second time with every chunk's CRC made right, so that mutations of the
// header and the palette reach the conversions instead of stopping at the checksum.
#include <zlib.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "label/label_geometry.h"
#include "label/logo.h"
#include "label/raster_image.h"
#include "label/resample.h"
#include "settings/app_settings.h"

namespace {

void check(bool condition) {
  if (!condition) __builtin_trap();
}

std::uint32_t read32(const std::uint8_t* at) {
  return std::uint32_t{at[0]} << 24 | std::uint32_t{at[1]} << 16 | std::uint32_t{at[2]} << 8 | at[3];
}

// A copy whose chunks carry the CRCs of their type and data; a chunk running past the end stops
// the walk.
std::vector<std::uint8_t> with_png_crcs_fixed(std::span<const std::uint8_t> data) {
  std::vector<std::uint8_t> out(data.begin(), data.end());
  std::size_t at = 8;
  while (at + 12 <= out.size()) {
    const std::uint64_t length = read32(&out[at]);
    if (at + 12 + length > out.size()) break;
    const auto crc = static_cast<std::uint32_t>(
        crc32(0, &out[at + 4], static_cast<uInt>(4 + length)));
    std::uint8_t* field = &out[at + 8 + length];
    for (int i = 0; i < 4; ++i) field[i] = static_cast<std::uint8_t>(crc >> (24 - 8 * i));
    at += 12 + length;
  }
  return out;
}

void decode_and_place(std::span<const std::uint8_t> data) {
  auto rgba = quorvane::decode_raster_image(data);
  if (!rgba) {
    check(!rgba.error().empty());
    return;
  }
  check(rgba->width >= 1 && rgba->height >= 1);
  check(rgba->pixels.size() == std::size_t{rgba->width} * rgba->height * 4);
  const quorvane::GrayImage gray = quorvane::gray_over_white(*rgba);
  check(gray.width == rgba->width && gray.height == rgba->height);
  check(gray.pixels.size() == std::size_t{gray.width} * gray.height);
  rgba->pixels = {};

  const quorvane::LabelLayout layout = quorvane::compute_label_layout(
      quorvane::AppSettings{}, quorvane::PixelSize{gray.width, gray.height});
  const quorvane::GrayImage fitted =
      quorvane::resize_lanczos3(gray, layout.logo.width, layout.logo.height);
  check(fitted.width == layout.logo.width && fitted.height == layout.logo.height);
  check(fitted.pixels.size() == std::size_t{fitted.width} * fitted.height);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::span<const std::uint8_t> input(data, size);
  decode_and_place(input);
  static constexpr std::uint8_t kPngSignature[] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
  if (size >= 8 && std::equal(kPngSignature, kPngSignature + 8, data)) {
    const std::vector<std::uint8_t> fixed = with_png_crcs_fixed(input);
    if (!std::equal(fixed.begin(), fixed.end(), data)) decode_and_place(fixed);
  }
  return 0;
}
