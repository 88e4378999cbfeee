// Ends the renderer process at the first allocation that fails, whichever library asked for it,
// so that the parent learns that the memory budget ran out instead of seeing a picture with
// parts missing or a crash. Replaces the C allocation entry points of this executable only; the
// C library's own implementations do the work.
#include <unistd.h>

#include <cerrno>
#include <cstddef>

#include "label/svg_helper/confine_renderer.h"

extern "C" {

void* __libc_malloc(std::size_t size);
void* __libc_calloc(std::size_t count, std::size_t size);
void* __libc_realloc(void* pointer, std::size_t size);
void* __libc_memalign(std::size_t alignment, std::size_t size);
void* __libc_valloc(std::size_t size);
void* __libc_pvalloc(std::size_t size);

}  // extern "C"

namespace {

void* checked(void* pointer) {
  if (pointer == nullptr) ::_exit(quorvane::kRendererOutOfMemory);
  return pointer;
}

bool valid_alignment(std::size_t alignment) {
  return alignment != 0 && (alignment & (alignment - 1)) == 0 && alignment % sizeof(void*) == 0;
}

}  // namespace

extern "C" {

void* malloc(std::size_t size) { return checked(__libc_malloc(size)); }

void* calloc(std::size_t count, std::size_t size) {
  // An overflowing product is a request no budget holds.
  return checked(__libc_calloc(count, size));
}

void* realloc(void* pointer, std::size_t size) {
  void* moved = __libc_realloc(pointer, size);
  // realloc to size 0 frees and may return null.
  return size == 0 ? moved : checked(moved);
}

void* memalign(std::size_t alignment, std::size_t size) {
  return checked(__libc_memalign(alignment, size));
}

void* aligned_alloc(std::size_t alignment, std::size_t size) {
  return checked(__libc_memalign(alignment, size));
}

int posix_memalign(void** out, std::size_t alignment, std::size_t size) {
  if (!valid_alignment(alignment)) return EINVAL;
  *out = checked(__libc_memalign(alignment, size));
  return 0;
}

void* valloc(std::size_t size) { return checked(__libc_valloc(size)); }

void* pvalloc(std::size_t size) { return checked(__libc_pvalloc(size)); }

}  // extern "C"
