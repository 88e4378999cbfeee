#pragma once

#include <cstdint>

namespace quorvane {

// Exit status of the renderer process when an allocation fails: the memory budget is used up.
inline constexpr int kRendererOutOfMemory = 3;
// Exit status when the process could not be confined; it then reads no document.
inline constexpr int kRendererNotConfined = 4;

// Bounds what the SVG library can take from this process before it sees any document: its
// address space may grow by at most `address_space_growth` bytes from here, it finds no fonts,
// leaves no core file and keeps its memory in one arena. False when a limit cannot be set.
[[nodiscard]] bool confine_renderer(std::uint64_t address_space_growth);

}  // namespace quorvane
