#include "svg_renderer_fixture.h"

namespace quorvane::testing {

const SvgRendererProcess& svg_renderer() {
  static const SvgRendererProcess renderer(QUORVANE_SVG_RENDERER);
  return renderer;
}

}  // namespace quorvane::testing
