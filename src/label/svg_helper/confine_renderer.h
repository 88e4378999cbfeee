#pragma once

#include <cstdint>

#include "label/raster_image.h"

namespace quorvane {

// Exit status of the renderer process when the memory budget is used up. Not 3, which is what
// abort() leaves on Windows.
inline constexpr int kRendererOutOfMemory = 12;
// Exit status when the process could not be confined; it then reads no document.
inline constexpr int kRendererNotConfined = 4;

// What the whole renderer process may commit, bounded from outside where the system can: the
// document, its inflated form, the SVG library's budget and the logo fit with room to spare.
inline constexpr std::uint64_t kRendererMemoryLimit = 2 * kImageMemoryLimit + 256ULL * 1024 * 1024;

// Bounds what the SVG library can take from this process before it sees any document: at most
// `memory_budget` bytes more than it holds now (its address space on Linux, the library's own
// allocations on Windows); it finds no fonts and leaves no core file or crash dialog. False when
// a limit cannot be set.
[[nodiscard]] bool confine_renderer(std::uint64_t memory_budget);

}  // namespace quorvane
