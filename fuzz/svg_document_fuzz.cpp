// Feeds raw SVG documents (plain or gzip) through the renderer process, as logos reach it: any
// crash, hang or leak on this side is a fault; whatever the library does with the document must
// come back as a logo or a LabelError.
#include <cstddef>
#include <cstdint>
#include <span>

#include "label/svg_renderer_process.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace std::chrono_literals;
  // Shorter limits than the program's, so that a runaway document stays within the fuzzer's
  // time-out per input.
  static const quorvane::SvgRendererProcess renderer(QUORVANE_SVG_RENDERER, {3s, 2});
  auto logo = renderer.start(std::span(data, size))->finish();
  if (logo && (logo->width == 0 || logo->height == 0 ||
               logo->pixels.size() != std::size_t{logo->width} * logo->height)) {
    __builtin_trap();
  }
  if (!logo && logo.error().kind() != quorvane::LabelError::Kind::Svg &&
      logo.error() != quorvane::LabelError::image("Memory limit exceeded")) {
    __builtin_trap();
  }
  return 0;
}
