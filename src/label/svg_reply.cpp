/*
 * Encodes and decodes the renderer's answer. write_svg_reply puts a one-byte tag on the stream:
 * 'M' alone, 'S' followed by the error text, or 'P' followed by little-endian width and height and
 * the gray pixels. read_svg_reply checks a whole buffer against those shapes and turns anything
 * else into one "unreadable" SVG error.
 */
#include "label/svg_reply.h"

#include <algorithm>
#include <array>

#include "label/raster_image.h"

namespace quorvane {

namespace {

// One tag byte plus two 4-byte sizes.
constexpr std::size_t kHeaderSize = 9;

void put_u32(std::uint8_t* at, std::uint32_t v) {
  // Least significant byte first: 300 (0x12C) is written as 2C 01 00 00.
  for (int i = 0; i < 4; ++i) at[i] = static_cast<std::uint8_t>(v >> (8 * i));
}

std::uint32_t get_u32(const std::uint8_t* at) {
  std::uint32_t v = 0;
  for (int i = 0; i < 4; ++i) v |= std::uint32_t{at[i]} << (8 * i);
  return v;
}

LabelError unreadable() { return LabelError::svg("the SVG renderer gave no readable answer"); }

}  // namespace

bool write_svg_reply(std::FILE* out, const SvgRenderResult& result) {
  if (!result) {
    // A memory failure carries no text, so the tag alone is the whole answer.
    if (result.error().kind == SvgRenderFailure::Kind::Memory) return std::fputc('M', out) != EOF;
    const std::string& text = result.error().text;
    return std::fputc('S', out) != EOF && std::fwrite(text.data(), 1, text.size(), out) == text.size();
  }
  // Only the first byte is given, so the rest starts at zero until the sizes fill it.
  std::array<std::uint8_t, kHeaderSize> header{'P'};
  put_u32(&header[1], result->width);
  put_u32(&header[5], result->height);
  return std::fwrite(header.data(), 1, header.size(), out) == header.size() &&
         std::fwrite(result->pixels.data(), 1, result->pixels.size(), out) == result->pixels.size();
}

std::expected<GrayImage, LabelError> read_svg_reply(std::vector<std::uint8_t> reply) {
  if (reply.empty()) return std::unexpected(unreadable());
  switch (reply[0]) {
    case 'M':
      // A bare 'M' is the only valid memory answer; trailing bytes make it unreadable.
      if (reply.size() != 1) return std::unexpected(unreadable());
      return std::unexpected(LabelError::image("Memory limit exceeded"));
    case 'S':
      return std::unexpected(LabelError::svg(std::string(reply.begin() + 1, reply.end())));
    case 'P': {
      if (reply.size() < kHeaderSize) return std::unexpected(unreadable());
      const std::uint32_t width = get_u32(&reply[1]);
      const std::uint32_t height = get_u32(&reply[5]);
      if (width == 0 || height == 0 ||
          reply.size() - kHeaderSize != std::uint64_t{width} * height) {
        return std::unexpected(unreadable());
      }
      // Dropping the header in place lets the buffer's own storage become the image's pixels.
      reply.erase(reply.begin(), reply.begin() + kHeaderSize);
      return GrayImage{width, height, std::move(reply)};
    }
    default:
      return std::unexpected(unreadable());
  }
}

// RGBA needs 4 bytes per pixel and gray needs 1, so the gray pixels of an image within budget take
// at most a quarter of it.
std::size_t max_svg_reply_size() { return kHeaderSize + kImageMemoryLimit / 4; }

}  // namespace quorvane
