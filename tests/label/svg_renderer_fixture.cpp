/*
 * Builds each shared renderer once, on first use, and then hands out that same one: one with a
 * one-hour limit, one with the program's defaults.
 */
#include "svg_renderer_fixture.h"

#include <chrono>

namespace quorvane::testing {

const SvgRendererProcess& svg_renderer() {
  static const SvgRendererProcess renderer(QUORVANE_SVG_RENDERER, SvgRenderTimeLimits{std::chrono::hours(1), 3600});
  return renderer;
}

const SvgRendererProcess& svg_renderer_with_program_limits() {
  static const SvgRendererProcess renderer(QUORVANE_SVG_RENDERER);
  return renderer;
}

}  // namespace quorvane::testing
