#include "label/svg_helper/windows/library_budget.h"

#include <atomic>
#include <cstdlib>
#include <cstring>

#include "label/raster_image.h"
#include "label/svg_helper/confine_renderer.h"

namespace quorvane {
namespace {

// Every block starts with its size, in a header that keeps the block's own alignment.
constexpr std::size_t kHeader = alignof(std::max_align_t);

// The C allocation interface has no place for a context, so the budget is the process's own:
// the renderer process runs one document.
std::atomic<std::uint64_t> budget{kImageMemoryLimit};
std::atomic<std::uint64_t> held{0};

[[noreturn]] void budget_exhausted() { std::_Exit(kRendererOutOfMemory); }

void* checked(void* block) {
  if (block == nullptr) budget_exhausted();
  return block;
}

std::size_t size_of(void* user) {
  std::size_t size = 0;
  std::memcpy(&size, static_cast<char*>(user) - kHeader, sizeof size);
  return size;
}

void* user_block(void* raw, std::size_t size) {
  std::memcpy(raw, &size, sizeof size);
  return static_cast<char*>(raw) + kHeader;
}

// Takes `grow` more bytes from the budget, or ends the process.
void take(std::size_t grow) {
  const std::uint64_t before = held.fetch_add(grow);
  if (grow > budget.load() || before > budget.load() - grow) budget_exhausted();
}

}  // namespace

void set_library_budget(std::uint64_t bytes) { budget.store(bytes); }

}  // namespace quorvane

extern "C" {

void* quorvane_budget_malloc(std::size_t size) {
  using namespace quorvane;
  if (size > SIZE_MAX - kHeader) budget_exhausted();
  take(size);
  return user_block(checked(std::malloc(size + kHeader)), size);
}

void* quorvane_budget_realloc(void* pointer, std::size_t size) {
  using namespace quorvane;
  if (pointer == nullptr) return quorvane_budget_malloc(size);
  if (size == 0) {
    quorvane_budget_free(pointer);
    return nullptr;
  }
  if (size > SIZE_MAX - kHeader) budget_exhausted();
  const std::size_t old_size = size_of(pointer);
  if (size > old_size) take(size - old_size);
  void* moved = checked(std::realloc(static_cast<char*>(pointer) - kHeader, size + kHeader));
  if (size < old_size) held.fetch_sub(old_size - size);
  return user_block(moved, size);
}

void quorvane_budget_free(void* pointer) {
  using namespace quorvane;
  if (pointer == nullptr) return;
  held.fetch_sub(size_of(pointer));
  std::free(static_cast<char*>(pointer) - kHeader);
}

}  // extern "C"
