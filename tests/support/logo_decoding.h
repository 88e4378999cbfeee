#pragma once

#include <cstdint>
#include <expected>
#include <span>
#include <string_view>

#include "label/gray_image.h"
#include "label/label_error.h"
#include "label/logo.h"
#include "label/svg_rasterizer.h"
#include "label/svg_renderer_process.h"

namespace quorvane::testing {

// A logo decoded in one call, for tests that have nothing to do while an SVG one is drawn.
inline std::expected<GrayImage, LabelError> decode_logo(std::string_view logo_data,
                                                        const SvgRasterizer& svg) {
  return start_logo_decoding(logo_data, svg).finish();
}

// The same with the renderer program that the program itself would use, beside this one.
inline std::expected<GrayImage, LabelError> decode_logo(std::string_view logo_data) {
  return decode_logo(logo_data, SvgRendererProcess::beside_this_program());
}

// An SVG document drawn in one call.
inline std::expected<GrayImage, LabelError> rasterize(const SvgRasterizer& svg,
                                                      std::span<const std::uint8_t> document) {
  return svg.start(document)->finish();
}

}  // namespace quorvane::testing
