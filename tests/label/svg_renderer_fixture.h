#pragma once

#include "label/svg_renderer_process.h"

namespace quorvane::testing {

// The renderer program of this build with time limits no document of a test comes near, so
// that a test not about them ends on its own bound however busy the machine is.
const SvgRendererProcess& svg_renderer();

// The renderer program of this build with the program's own time limits, for documents that
// can never finish within them.
const SvgRendererProcess& svg_renderer_with_program_limits();

}  // namespace quorvane::testing
