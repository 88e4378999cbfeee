// Feeds arbitrary logo data URLs through decoding; any crash, leak or undefined behaviour is a
// fault, every failure must come back as a LabelError. SVG logos go to the renderer process of
// this build.
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "label/logo.h"
#include "label/svg_renderer_process.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace std::chrono_literals;
  // Shorter limits than the program's, so that a runaway document stays within the fuzzer's
  // time-out per input.
  static const quorvane::SvgRendererProcess renderer(QUORVANE_SVG_RENDERER, {3s, 2});
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  auto logo = quorvane::start_logo_decoding(text, renderer).finish();
  if (logo && logo->pixels.size() != std::size_t{logo->width} * logo->height) __builtin_trap();
  return 0;
}
