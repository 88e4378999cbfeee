/*
 * Fills the buffer from the system-preferred random generator and aborts the process if that
 * fails, so callers never get unfilled bytes.
 */
#include "base/random_bytes.h"

#include <windows.h>
#include <bcrypt.h>

#include <cstdlib>

namespace quorvane {

void fill_random_bytes(std::span<std::uint8_t> bytes) {
  if (!BCRYPT_SUCCESS(::BCryptGenRandom(nullptr, bytes.data(), static_cast<ULONG>(bytes.size()),
                                        BCRYPT_USE_SYSTEM_PREFERRED_RNG))) {
    std::abort();
  }
}

}  // namespace quorvane
