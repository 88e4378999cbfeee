#include "label/svg_helper/bounded_gunzip.h"

#include <zlib.h>

#include <algorithm>
#include <limits>
#include <optional>

namespace quorvane {

namespace {

class Inflater {
 public:
  Inflater() { ok_ = inflateInit2(&stream_, 15 + 16) == Z_OK; }
  ~Inflater() {
    if (ok_) inflateEnd(&stream_);
  }
  Inflater(const Inflater&) = delete;
  Inflater& operator=(const Inflater&) = delete;
  bool ok() const { return ok_; }
  z_stream& stream() { return stream_; }

 private:
  z_stream stream_{};
  bool ok_ = false;
};

}  // namespace

namespace {

// Inflates the whole stream, handing each piece of output to `sink`; stops once the output
// passes `limit`.
template <typename Sink>
std::optional<GunzipFailure> inflate_stream(std::span<const std::uint8_t> data, std::size_t limit,
                                            Sink sink) {
  Inflater inflater;
  if (!inflater.ok() || data.size() > std::numeric_limits<uInt>::max()) return GunzipFailure::Malformed;
  z_stream& stream = inflater.stream();
  stream.next_in = const_cast<Bytef*>(data.data());
  stream.avail_in = static_cast<uInt>(data.size());
  std::size_t total = 0;
  std::uint8_t chunk[65536];
  int status = Z_OK;
  while (status != Z_STREAM_END) {
    stream.next_out = chunk;
    stream.avail_out = sizeof chunk;
    status = inflate(&stream, Z_NO_FLUSH);
    if (status != Z_OK && status != Z_STREAM_END) return GunzipFailure::Malformed;
    const std::size_t produced = sizeof chunk - stream.avail_out;
    if (produced > limit - total) return GunzipFailure::TooLarge;
    total += produced;
    sink(chunk, produced);
  }
  return std::nullopt;
}

}  // namespace

std::expected<std::vector<std::uint8_t>, GunzipFailure> bounded_gunzip(
    std::span<const std::uint8_t> data, std::size_t limit) {
  // Measured first, so that a stream past the limit costs no memory and the output is
  // allocated once at its size.
  std::size_t size = 0;
  if (auto failure = inflate_stream(data, limit, [&](const std::uint8_t*, std::size_t n) { size += n; })) {
    return std::unexpected(*failure);
  }
  std::vector<std::uint8_t> out;
  // One byte more, so that a reader that needs a terminator can add it without a copy.
  out.reserve(size + 1);
  if (auto failure = inflate_stream(data, limit, [&](const std::uint8_t* piece, std::size_t n) {
        out.insert(out.end(), piece, piece + n);
      })) {
    return std::unexpected(*failure);
  }
  return out;
}

}  // namespace quorvane
