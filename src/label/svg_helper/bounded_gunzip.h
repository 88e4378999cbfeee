#pragma once

#include <cstdint>
#include <expected>
#include <span>
#include <vector>

namespace quorvane {

enum class GunzipFailure { Malformed, TooLarge };

// Inflates one gzip stream, giving up as soon as the output would pass `limit` bytes. The result
// has room for one more byte.
[[nodiscard]] std::expected<std::vector<std::uint8_t>, GunzipFailure> bounded_gunzip(
    std::span<const std::uint8_t> data, std::size_t limit);

}  // namespace quorvane
