#pragma once

#include <cstdint>
#include <cstdio>
#include <expected>
#include <string>
#include <vector>

#include "label/gray_image.h"
#include "label/label_error.h"

namespace quorvane {

// Why the SVG renderer gives no logo: the document itself (its parser's or renderer's text), or
// the memory budget.
struct SvgRenderFailure {
  enum class Kind { Svg, Memory };
  Kind kind = Kind::Svg;
  std::string text;

  bool operator==(const SvgRenderFailure&) const = default;
};

using SvgRenderResult = std::expected<GrayImage, SvgRenderFailure>;

// The renderer's answer on its standard output: "P", width and height (32-bit little-endian) and
// the gray pixels; or "S" and the text; or "M". False when the stream fails.
[[nodiscard]] bool write_svg_reply(std::FILE* out, const SvgRenderResult& result);

// Reads that answer back; anything else is an Svg error. Takes the buffer so that the pixels
// need not be copied.
[[nodiscard]] std::expected<GrayImage, LabelError> read_svg_reply(std::vector<std::uint8_t> reply);

// The largest answer for an image whose RGBA form fits the budget.
[[nodiscard]] std::size_t max_svg_reply_size();

}  // namespace quorvane
