#include "label/png_writer.h"

#include <png.h>
#include <zlib.h>

#include <vector>

#include "base/file_io.h"

namespace quorvane {

namespace {

// The file is encoded in memory and written whole, so the bytes reach the disk through the
// system's own file calls.
struct WriteState {
  std::string bytes;
  std::string error;
};

void write_fail(png_structp png, png_const_charp message) {
  auto* state = static_cast<WriteState*>(png_get_error_ptr(png));
  if (state->error.empty()) state->error = message;
  png_longjmp(png, 1);
}

void write_warning(png_structp, png_const_charp) {}

void write_bytes(png_structp png, png_bytep data, png_size_t length) {
  auto* state = static_cast<WriteState*>(png_get_io_ptr(png));
  state->bytes.append(reinterpret_cast<const char*>(data), length);
}

void flush_bytes(png_structp) {}

struct PngWriter {
  png_structp png = nullptr;
  png_infop info = nullptr;
  ~PngWriter() { png_destroy_write_struct(&png, info != nullptr ? &info : nullptr); }
};

bool encode(PngWriter& writer, WriteState& state, const GrayImage& image,
            std::vector<png_const_bytep>& rows) {
  if (setjmp(png_jmpbuf(writer.png))) return false;
  png_set_write_fn(writer.png, &state, write_bytes, flush_bytes);
  png_set_IHDR(writer.png, writer.info, image.width, image.height, 8, PNG_COLOR_TYPE_GRAY,
               PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  // The file is read back once, for one print, and then deleted: speed matters, size does not.
  // A small window still reaches the row above in any label, and the encoder's and the reader's
  // tables then take a few pages of memory instead of a quarter of a megabyte.
  png_set_filter(writer.png, PNG_FILTER_TYPE_BASE, PNG_FILTER_NONE);
  png_set_compression_level(writer.png, Z_BEST_SPEED);
  png_set_compression_window_bits(writer.png, 12);
  png_set_compression_mem_level(writer.png, 4);
  png_write_info(writer.png, writer.info);
  rows.resize(image.height);
  for (std::uint32_t y = 0; y < image.height; ++y) {
    rows[y] = &image.pixels[std::size_t{y} * image.width];
  }
  png_write_image(writer.png, const_cast<png_bytepp>(rows.data()));
  png_write_end(writer.png, nullptr);
  return true;
}

}  // namespace

std::expected<void, std::string> write_gray_png(const std::filesystem::path& path,
                                                const GrayImage& image) {
  WriteState state;
  PngWriter writer;
  writer.png = png_create_write_struct(PNG_LIBPNG_VER_STRING, &state, write_fail, write_warning);
  if (writer.png == nullptr) return std::unexpected(std::string("out of memory"));
  writer.info = png_create_info_struct(writer.png);
  if (writer.info == nullptr) return std::unexpected(std::string("out of memory"));
  std::vector<png_const_bytep> rows;
  if (!encode(writer, state, image, rows)) return std::unexpected(state.error);
  return create_new_file(path, state.bytes);
}

}  // namespace quorvane
