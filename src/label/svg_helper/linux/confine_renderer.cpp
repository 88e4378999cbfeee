#include "label/svg_helper/confine_renderer.h"

#include <fontconfig/fontconfig.h>
#include <malloc.h>
#include <sys/resource.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>

namespace quorvane {

namespace {

// The size of this process's address space now, from /proc/self/statm.
bool current_address_space(std::uint64_t& bytes) {
  std::FILE* statm = std::fopen("/proc/self/statm", "re");
  if (statm == nullptr) return false;
  unsigned long long pages = 0;
  const bool read = std::fscanf(statm, "%llu", &pages) == 1;
  std::fclose(statm);
  bytes = pages * static_cast<std::uint64_t>(::sysconf(_SC_PAGESIZE));
  return read;
}

}  // namespace

bool confine_renderer(std::uint64_t memory_budget) {
  // Each extra malloc arena reserves 64 MiB of address space; one arena keeps the budget for data.
  if (::mallopt(M_ARENA_MAX, 1) == 0) return false;
  // Filters may start a thread pool; one worker keeps its stacks and arenas out of the budget.
  if (::setenv("RAYON_NUM_THREADS", "1", 1) != 0) return false;
  // No font folders: nothing to scan, and no font to draw text with.
  FcConfig* no_fonts = FcConfigCreate();
  if (no_fonts == nullptr || !FcConfigSetCurrent(no_fonts)) return false;
  FcConfigDestroy(no_fonts);
  const rlimit no_core{0, 0};
  if (::setrlimit(RLIMIT_CORE, &no_core) != 0) return false;
  std::uint64_t now = 0;
  if (!current_address_space(now)) return false;
  const rlimit address_space{now + memory_budget, now + memory_budget};
  return ::setrlimit(RLIMIT_AS, &address_space) == 0;
}

}  // namespace quorvane
