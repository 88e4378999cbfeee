#pragma once

#include <cstddef>
#include <cstdint>

namespace quorvane {

// Bounds what the SVG library's allocations may hold at once; the first one past it ends the
// process with kRendererOutOfMemory, so that the parent learns that the budget ran out instead
// of seeing a picture with parts missing. The image budget until set.
void set_library_budget(std::uint64_t bytes);

}  // namespace quorvane

// The SVG library's malloc, realloc and free.
extern "C" {
void* quorvane_budget_malloc(std::size_t size);
void* quorvane_budget_realloc(void* pointer, std::size_t size);
void quorvane_budget_free(void* pointer);
}
