/*
 * Fills the span with getrandom, looping over partial results and interruptions; any other failure
 * aborts the process.
 */
#include "base/random_bytes.h"

#include <sys/random.h>

#include <cerrno>
#include <cstdlib>

namespace quorvane {

void fill_random_bytes(std::span<std::uint8_t> bytes) {
  std::size_t filled = 0;
  while (filled < bytes.size()) {
    const ssize_t got = getrandom(bytes.data() + filled, bytes.size() - filled, 0);
    if (got < 0) {
      if (errno == EINTR) continue;
      std::abort();
    }
    filled += static_cast<std::size_t>(got);
  }
}

}  // namespace quorvane
