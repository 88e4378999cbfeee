#include "label/svg_helper/svg_text.h"

#include "label/raster_image.h"
#include "label/svg_helper/bounded_gunzip.h"

namespace quorvane {

namespace {

bool is_utf8(std::span<const std::uint8_t> data) {
  std::size_t i = 0;
  while (i < data.size()) {
    const std::uint8_t c = data[i];
    std::size_t extra = 0;
    std::uint32_t min = 0;
    std::uint32_t cp = 0;
    if (c < 0x80) {
      ++i;
      continue;
    } else if ((c & 0xE0) == 0xC0) {
      extra = 1, min = 0x80, cp = c & 0x1F;
    } else if ((c & 0xF0) == 0xE0) {
      extra = 2, min = 0x800, cp = c & 0x0F;
    } else if ((c & 0xF8) == 0xF0) {
      extra = 3, min = 0x10000, cp = c & 0x07;
    } else {
      return false;
    }
    if (data.size() - i <= extra) return false;
    for (std::size_t k = 1; k <= extra; ++k) {
      if ((data[i + k] & 0xC0) != 0x80) return false;
      cp = (cp << 6) | (data[i + k] & 0x3F);
    }
    if (cp < min || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return false;
    i += extra + 1;
  }
  return true;
}

// A document with more elements is refused; the SVG libraries would build them all first, which
// takes far more memory than the budget.
constexpr std::size_t kMaxElements = 1'000'000;

// Start tags: "<" followed by a name, so closing tags, comments, declarations and processing
// instructions do not count.
bool too_many_elements(std::span<const std::uint8_t> data) {
  std::size_t count = 0;
  for (std::size_t i = 0; i + 1 < data.size(); ++i) {
    if (data[i] != '<') continue;
    const std::uint8_t next = data[i + 1];
    if (next == '/' || next == '!' || next == '?' || next <= ' ') continue;
    if (++count > kMaxElements) return true;
  }
  return false;
}

SvgRenderFailure svg_failure(std::string text) { return {SvgRenderFailure::Kind::Svg, std::move(text)}; }

}  // namespace

std::expected<std::vector<std::uint8_t>, SvgRenderFailure> checked_svg_text(std::span<const std::uint8_t> data) {
  std::vector<std::uint8_t> text;
  if (data.size() >= 2 && data[0] == 0x1F && data[1] == 0x8B) {
    auto unpacked = bounded_gunzip(data, kImageMemoryLimit);
    if (!unpacked && unpacked.error() == GunzipFailure::TooLarge) {
      return std::unexpected(SvgRenderFailure{SvgRenderFailure::Kind::Memory, {}});
    }
    if (!unpacked) return std::unexpected(svg_failure("provided data has a malformed GZip content"));
    text = std::move(*unpacked);
  } else {
    text.reserve(data.size() + 1);
    text.assign(data.begin(), data.end());
  }
  if (!is_utf8(text)) return std::unexpected(svg_failure("provided data has not an UTF-8 encoding"));
  if (too_many_elements(text)) {
    return std::unexpected(svg_failure("the maximum number of SVG elements has been reached"));
  }
  return text;
}

}  // namespace quorvane
