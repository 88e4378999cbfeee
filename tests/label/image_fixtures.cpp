/*
 * Builds byte fixtures for tests: PNGs written by hand, a flat gray JPEG made with libjpeg, base64
 * text, and gzip or zlib streams made with zlib. put32 and chunk frame each PNG chunk. make_png
 * and make_png_header_only compress all pixel data in one call. gzip_repeating and make_black_png
 * instead feed StreamDeflater piece by piece, so a huge uncompressed text or pixel area never has
 * to exist in memory. A StreamDeflater must get exactly one add with last set to true, as its
 * final add, before take is called.
 */
#include "image_fixtures.h"

#include <zlib.h>

#include <cstdio>
#include <jpeglib.h>

namespace quorvane::testing {

namespace {

// Appends v big-endian, as PNG requires; for example 406 becomes 00 00 01 96.
void put32(std::vector<std::uint8_t>& out, std::uint32_t v) {
  for (int shift = 24; shift >= 0; shift -= 8) out.push_back(static_cast<std::uint8_t>(v >> shift));
}

// Frames one PNG chunk: the length counts only the data, but the CRC covers the four type letters
// and the data, so both go into body before the CRC is taken.
void chunk(std::vector<std::uint8_t>& out, const char* type, const std::vector<std::uint8_t>& data) {
  put32(out, static_cast<std::uint32_t>(data.size()));
  std::vector<std::uint8_t> body(type, type + 4);
  body.insert(body.end(), data.begin(), data.end());
  out.insert(out.end(), body.begin(), body.end());
  put32(out, static_cast<std::uint32_t>(crc32(0, body.data(), static_cast<uInt>(body.size()))));
}

// Wraps already filtered rows in signature, IHDR, one IDAT and IEND; the IHDR tail fixes bit depth
// 8 with default compression, filter method and no interlace.
std::vector<std::uint8_t> png_from_raw(std::uint32_t width, std::uint32_t height,
                                       std::uint8_t color_type, const std::vector<std::uint8_t>& raw) {
  std::vector<std::uint8_t> out = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
  std::vector<std::uint8_t> ihdr;
  put32(ihdr, width);
  put32(ihdr, height);
  ihdr.insert(ihdr.end(), {8, color_type, 0, 0, 0});
  chunk(out, "IHDR", ihdr);
  // compressBound gives a buffer large enough for one compress call; size is then shrunk to the
  // bytes actually written.
  uLongf size = compressBound(static_cast<uLong>(raw.size()));
  std::vector<std::uint8_t> packed(size);
  compress(packed.data(), &size, raw.data(), static_cast<uLong>(raw.size()));
  packed.resize(size);
  chunk(out, "IDAT", packed);
  chunk(out, "IEND", {});
  return out;
}

}  // namespace

// Each output row gets filter byte 0 (no filtering) before its samples, so samples must hold at
// least height rows of width times channels bytes. For example, a 2 x 1 RGB image has 6-byte rows
// and 7 raw bytes.
std::vector<std::uint8_t> make_png(std::uint32_t width, std::uint32_t height, std::uint8_t color_type,
                                   const std::vector<std::uint8_t>& samples) {
  // Types other than 0, 2 and 4 are treated as RGBA with four channels.
  const std::size_t channels = color_type == 0 ? 1 : color_type == 2 ? 3 : color_type == 4 ? 2 : 4;
  const std::size_t row = width * channels;
  std::vector<std::uint8_t> raw;
  for (std::uint32_t y = 0; y < height; ++y) {
    raw.push_back(0);
    raw.insert(raw.end(), samples.begin() + static_cast<std::ptrdiff_t>(y * row),
               samples.begin() + static_cast<std::ptrdiff_t>((y + 1) * row));
  }
  return png_from_raw(width, height, color_type, raw);
}

// IHDR states the given size, but IDAT holds only four zero bytes. A 30000 x 30000 header
// therefore costs a few dozen bytes in the file, while its claimed pixel area is huge.
std::vector<std::uint8_t> make_png_header_only(std::uint32_t width, std::uint32_t height) {
  return png_from_raw(width, height, 0, {0, 0, 0, 0});
}

// Writes the same row of value for every scanline, at quality 100, into a buffer that libjpeg
// allocates in memory.
std::vector<std::uint8_t> make_gray_jpeg(std::uint32_t width, std::uint32_t height, std::uint8_t value) {
  jpeg_compress_struct cinfo{};
  jpeg_error_mgr error{};
  cinfo.err = jpeg_std_error(&error);
  jpeg_create_compress(&cinfo);
  unsigned char* buffer = nullptr;
  unsigned long size = 0;
  // jpeg_mem_dest grows buffer and size itself during compression; both are read only after
  // jpeg_finish_compress.
  jpeg_mem_dest(&cinfo, &buffer, &size);
  cinfo.image_width = width;
  cinfo.image_height = height;
  cinfo.input_components = 1;
  cinfo.in_color_space = JCS_GRAYSCALE;
  jpeg_set_defaults(&cinfo);
  jpeg_set_quality(&cinfo, 100, TRUE);
  jpeg_start_compress(&cinfo, TRUE);
  std::vector<std::uint8_t> row(width, value);
  while (cinfo.next_scanline < cinfo.image_height) {
    JSAMPROW rows[1] = {row.data()};
    jpeg_write_scanlines(&cinfo, rows, 1);
  }
  jpeg_finish_compress(&cinfo);
  // The bytes are copied out before the library state is destroyed, and the buffer libjpeg
  // allocated is released with free.
  std::vector<std::uint8_t> out(buffer, buffer + size);
  jpeg_destroy_compress(&cinfo);
  std::free(buffer);
  return out;
}

// Standard alphabet with '=' padding: each 3 input bytes give 4 characters, and a short final
// group is padded. For example the single byte 0x41 gives n = 0x410000, indices 16 and 16, so
// "QQ==". Empty input gives an empty string.
std::string base64(const std::vector<std::uint8_t>& bytes) {
  static constexpr char kAlphabet[] =
      "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  std::string out;
  for (std::size_t i = 0; i < bytes.size(); i += 3) {
    const std::uint32_t n = std::uint32_t{bytes[i]} << 16 |
                            (i + 1 < bytes.size() ? std::uint32_t{bytes[i + 1]} << 8 : 0) |
                            (i + 2 < bytes.size() ? bytes[i + 2] : 0);
    out += kAlphabet[n >> 18 & 63];
    out += kAlphabet[n >> 12 & 63];
    out += i + 1 < bytes.size() ? kAlphabet[n >> 6 & 63] : '=';
    out += i + 2 < bytes.size() ? kAlphabet[n & 63] : '=';
  }
  return out;
}

std::string base64(std::string_view text) {
  return base64(std::vector<std::uint8_t>(text.begin(), text.end()));
}

std::vector<std::uint8_t> gzip(std::string_view text) {
  z_stream stream{};
  // Window bits 15 + 16 make zlib write a gzip header and trailer instead of a zlib one.
  deflateInit2(&stream, Z_DEFAULT_COMPRESSION, Z_DEFLATED, 15 + 16, 8, Z_DEFAULT_STRATEGY);
  // deflateBound plus some slack lets a single Z_FINISH call finish the stream, so no output loop
  // is needed.
  std::vector<std::uint8_t> out(deflateBound(&stream, static_cast<uLong>(text.size())) + 32);
  stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(text.data()));
  stream.avail_in = static_cast<uInt>(text.size());
  stream.next_out = out.data();
  stream.avail_out = static_cast<uInt>(out.size());
  deflate(&stream, Z_FINISH);
  out.resize(stream.total_out);
  deflateEnd(&stream);
  return out;
}

namespace {

// Deflates pieces into one stream: zlib format, or gzip with `gzip_wrapper`.
class StreamDeflater {
 public:
  explicit StreamDeflater(bool gzip_wrapper) {
    // Level 9 and memory level 9 give the strongest compression, which keeps long runs of repeated
    // filler small.
    deflateInit2(&stream_, 9, Z_DEFLATED, gzip_wrapper ? 31 : 15, 9, Z_DEFAULT_STRATEGY);
  }
  ~StreamDeflater() { deflateEnd(&stream_); }
  void add(std::string_view piece, bool last = false) {
    stream_.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(piece.data()));
    stream_.avail_in = static_cast<uInt>(piece.size());
    std::uint8_t buffer[65536];
    int status = Z_OK;
    // Loops while a call filled the whole buffer, since more output may still be pending. On the
    // last piece it also loops until deflate reports the end of the stream, so the trailer is
    // written.
    do {
      stream_.next_out = buffer;
      stream_.avail_out = sizeof buffer;
      status = deflate(&stream_, last ? Z_FINISH : Z_NO_FLUSH);
      out_.insert(out_.end(), buffer, buffer + (sizeof buffer - stream_.avail_out));
    } while (stream_.avail_out == 0 || (last && status != Z_STREAM_END));
  }
  // Moves the output out, which leaves this deflater's buffer empty.
  std::vector<std::uint8_t> take() { return std::move(out_); }

 private:
  z_stream stream_{};
  std::vector<std::uint8_t> out_;
};

}  // namespace

// Only head, one filler and tail are held at a time; the compressor alone sees the full
// repetition.
std::vector<std::uint8_t> gzip_repeating(std::string_view head, std::string_view filler,
                                         std::size_t count, std::string_view tail) {
  StreamDeflater deflater(true);
  deflater.add(head);
  for (std::size_t i = 0; i < count; ++i) deflater.add(filler);
  deflater.add(tail, true);
  return deflater.take();
}

// Gray, 8-bit image whose rows are all zero. Only one row is built and it is fed height times,
// with the last add finishing the zlib stream.
std::vector<std::uint8_t> make_black_png(std::uint32_t width, std::uint32_t height) {
  std::vector<std::uint8_t> out = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
  std::vector<std::uint8_t> ihdr;
  put32(ihdr, width);
  put32(ihdr, height);
  ihdr.insert(ihdr.end(), {8, 0, 0, 0, 0});
  chunk(out, "IHDR", ihdr);
  StreamDeflater deflater(false);
  // One filter byte plus width zero samples; width is widened to size_t first so that adding one
  // cannot wrap around.
  const std::string row(std::size_t{width} + 1, '\0');
  for (std::uint32_t y = 0; y < height; ++y) deflater.add(row, y + 1 == height);
  chunk(out, "IDAT", deflater.take());
  chunk(out, "IEND", {});
  return out;
}

}  // namespace quorvane::testing
