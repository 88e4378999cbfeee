#pragma once

#include "label/svg_renderer_process.h"

namespace quorvane::testing {

// The renderer program of this build, with the program's own time limits.
const SvgRendererProcess& svg_renderer();

}  // namespace quorvane::testing
