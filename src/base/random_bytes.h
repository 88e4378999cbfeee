#pragma once

#include <cstdint>
#include <span>

namespace quorvane {

// Fills `bytes` from the system's cryptographic generator. Without it no identity could be
// trusted to be unique, so its failure ends the process.
void fill_random_bytes(std::span<std::uint8_t> bytes);

}  // namespace quorvane
