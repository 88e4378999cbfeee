#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace quorvane::testing {

// Encodes a PNG by hand, so that tests can also build damaged or oversized headers.
// color_type 0 gray, 2 RGB, 4 gray+alpha, 6 RGBA; rows are the raw samples without filter bytes.
std::vector<std::uint8_t> make_png(std::uint32_t width, std::uint32_t height, std::uint8_t color_type,
                                   const std::vector<std::uint8_t>& samples);
// A PNG whose header claims the size but whose data is a single empty row.
std::vector<std::uint8_t> make_png_header_only(std::uint32_t width, std::uint32_t height);
// A small baseline JPEG of one flat gray value.
std::vector<std::uint8_t> make_gray_jpeg(std::uint32_t width, std::uint32_t height, std::uint8_t value);

std::string base64(const std::vector<std::uint8_t>& bytes);
std::string base64(std::string_view text);
std::vector<std::uint8_t> gzip(std::string_view text);
// gzip of `head`, then `filler` `count` times, then `tail`, compressed piece by piece so that
// the whole text never exists.
std::vector<std::uint8_t> gzip_repeating(std::string_view head, std::string_view filler,
                                         std::size_t count, std::string_view tail);
// A black gray PNG of any size, compressed row by row.
std::vector<std::uint8_t> make_black_png(std::uint32_t width, std::uint32_t height);

}  // namespace quorvane::testing
