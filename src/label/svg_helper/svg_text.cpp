#include "label/svg_helper/svg_text.h"

#include "base/utf8_utf16.h"
#include "label/raster_image.h"
#include "label/svg_helper/bounded_gunzip.h"

namespace quorvane {

namespace {

bool is_utf8(std::span<const std::uint8_t> data) {
  return is_valid_utf8(std::string_view(reinterpret_cast<const char*>(data.data()), data.size()));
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
