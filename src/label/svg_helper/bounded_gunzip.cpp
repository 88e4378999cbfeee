#include "label/svg_helper/bounded_gunzip.h"

#include <zlib.h>

#include <algorithm>
#include <limits>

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

std::expected<std::vector<std::uint8_t>, GunzipFailure> bounded_gunzip(
    std::span<const std::uint8_t> data, std::size_t limit) {
  Inflater inflater;
  if (!inflater.ok() || data.size() > std::numeric_limits<uInt>::max()) {
    return std::unexpected(GunzipFailure::Malformed);
  }
  z_stream& stream = inflater.stream();
  stream.next_in = const_cast<Bytef*>(data.data());
  stream.avail_in = static_cast<uInt>(data.size());
  std::vector<std::uint8_t> out;
  std::uint8_t chunk[65536];
  int status = Z_OK;
  while (status != Z_STREAM_END) {
    stream.next_out = chunk;
    stream.avail_out = sizeof chunk;
    status = inflate(&stream, Z_NO_FLUSH);
    if (status != Z_OK && status != Z_STREAM_END) return std::unexpected(GunzipFailure::Malformed);
    const std::size_t produced = sizeof chunk - stream.avail_out;
    if (produced > limit - out.size()) return std::unexpected(GunzipFailure::TooLarge);
    // Grown by doubling up to the limit, never past it.
    if (out.capacity() < out.size() + produced) {
      out.reserve(std::min(limit, std::max(out.size() + produced, out.capacity() * 2)));
    }
    out.insert(out.end(), chunk, chunk + produced);
    if (status == Z_OK && stream.avail_in == 0 && produced == 0) {
      return std::unexpected(GunzipFailure::Malformed);
    }
  }
  return out;
}

}  // namespace quorvane
