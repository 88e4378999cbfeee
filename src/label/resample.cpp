/*
 * Grayscale resampling and placement helpers. resize_lanczos3 builds normalised Lanczos-3 taps for
 * each axis with filter_taps and applies them in two passes through a float buffer, rounding and
 * clamping only at the end; rotate90_clockwise and copy_clipped move bytes without filtering.
 * White (255) is the background wherever nothing is drawn.
 */
#include "label/resample.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <vector>

namespace quorvane {

namespace {

float sinc(float x) {
  if (x == 0.0F) return 1.0F;
  const float a = x * std::numbers::pi_v<float>;
  return std::sin(a) / a;
}

// Zero at and beyond three units; sinc(x / 3) is the window that tapers the central sinc.
float lanczos3(float x) {
  if (std::fabs(x) >= 3.0F) return 0.0F;
  return sinc(x) * sinc(x / 3.0F);
}

// The normalised filter taps of one output pixel along one axis.
struct Taps {
  std::uint32_t first = 0;
  std::vector<float> weights;
};

// Each output centre maps into source coordinates, and when shrinking the kernel is stretched by
// the ratio. Example, 1000 to 500: ratio 2, support 6, output 0 has centre 1.0, and its taps cover
// sources 0 to 6 with weights lanczos3((i - 0.5) / 2).
std::vector<Taps> filter_taps(std::uint32_t source, std::uint32_t target) {
  std::vector<Taps> all(target);
  const float ratio = static_cast<float>(source) / static_cast<float>(target);
  const float scale = std::max(ratio, 1.0F);
  const float support = 3.0F * scale;
  const float last = static_cast<float>(source);
  for (std::uint32_t out = 0; out < target; ++out) {
    const float centre = (static_cast<float>(out) + 0.5F) * ratio;
    // Clamping keeps every tap inside the source, and right being at least left + 1 gives each
    // output at least one tap.
    const float left = std::clamp(std::floor(centre - support), 0.0F, last - 1.0F);
    const float right = std::clamp(std::ceil(centre + support), left + 1.0F, last);
    const float sample_centre = centre - 0.5F;
    Taps& taps = all[out];
    taps.first = static_cast<std::uint32_t>(left);
    const auto count = static_cast<std::uint32_t>(right) - taps.first;
    taps.weights.resize(count);
    float sum = 0.0F;
    for (std::uint32_t i = 0; i < count; ++i) {
      const float w = lanczos3((static_cast<float>(taps.first + i) - sample_centre) / scale);
      taps.weights[i] = w;
      sum += w;
    }
    // Normalising to a sum of 1 keeps a flat area at its value, so a region of 128 stays 128.
    if (sum != 0.0F) {
      for (float& w : taps.weights) w /= sum;
    }
  }
  return all;
}

// Negative lobes can overshoot, so values are rounded and then clamped to 0..255.
std::uint8_t to_byte(float v) {
  return static_cast<std::uint8_t>(std::clamp(std::round(v), 0.0F, 255.0F));
}

}  // namespace

GrayImage resize_lanczos3(const GrayImage& image, std::uint32_t width, std::uint32_t height) {
  if (image.width == width && image.height == height) return image;
  GrayImage out{width, height, std::vector<std::uint8_t>(std::size_t{width} * height, 255)};
  // A white image of the target size stands in when either side is empty.
  if (width == 0 || height == 0 || image.width == 0 || image.height == 0) return out;

  // Vertical pass into a single-precision intermediate of source width and target height.
  const std::vector<Taps> rows = filter_taps(image.height, height);
  // Source width by target height; render_label's budget check counts exactly this buffer.
  std::vector<float> middle(std::size_t{image.width} * height);
  std::vector<float> line(image.width);
  for (std::uint32_t y = 0; y < height; ++y) {
    std::fill(line.begin(), line.end(), 0.0F);
    const Taps& taps = rows[y];
    for (std::size_t i = 0; i < taps.weights.size(); ++i) {
      const float w = taps.weights[i];
      const std::uint8_t* src = &image.pixels[std::size_t{taps.first + i} * image.width];
      for (std::uint32_t x = 0; x < image.width; ++x) line[x] += w * static_cast<float>(src[x]);
    }
    std::copy(line.begin(), line.end(), middle.begin() + std::ptrdiff_t(std::size_t{y} * image.width));
  }

  const std::vector<Taps> columns = filter_taps(image.width, width);
  for (std::uint32_t y = 0; y < height; ++y) {
    const float* src = &middle[std::size_t{y} * image.width];
    std::uint8_t* dst = &out.pixels[std::size_t{y} * width];
    for (std::uint32_t x = 0; x < width; ++x) {
      const Taps& taps = columns[x];
      float sum = 0.0F;
      for (std::size_t i = 0; i < taps.weights.size(); ++i) sum += taps.weights[i] * src[taps.first + i];
      dst[x] = to_byte(sum);
    }
  }
  return out;
}

GrayImage rotate90_clockwise(const GrayImage& image) {
  GrayImage out{image.height, image.width, std::vector<std::uint8_t>(image.pixels.size())};
  for (std::uint32_t y = 0; y < image.height; ++y) {
    for (std::uint32_t x = 0; x < image.width; ++x) {
      out.pixels[std::size_t{x} * out.width + (image.height - 1 - y)] =
          image.pixels[std::size_t{y} * image.width + x];
    }
  }
  return out;
}

// Example: a 10-wide source at x = -3 on a 5-wide target copies source columns 3 to 7 into target
// columns 0 to 4.
void copy_clipped(const GrayImage& source, GrayImage& target, std::int64_t x, std::int64_t y) {
  const std::int64_t tw = target.width;
  const std::int64_t th = target.height;
  if (x >= tw || y >= th) return;
  // x >= -2^63 and source sizes are 32-bit, so these sums cannot overflow.
  if (x + std::int64_t{source.width} <= 0 || y + std::int64_t{source.height} <= 0) return;
  const std::int64_t x0 = std::max<std::int64_t>(x, 0);
  const std::int64_t y0 = std::max<std::int64_t>(y, 0);
  const std::int64_t x1 = std::min<std::int64_t>(x + source.width, tw);
  const std::int64_t y1 = std::min<std::int64_t>(y + source.height, th);
  const auto span = static_cast<std::size_t>(x1 - x0);
  for (std::int64_t ty = y0; ty < y1; ++ty) {
    const std::uint8_t* src =
        &source.pixels[static_cast<std::size_t>((ty - y) * source.width + (x0 - x))];
    std::copy_n(src, span, &target.pixels[static_cast<std::size_t>(ty * tw + x0)]);
  }
}

}  // namespace quorvane
