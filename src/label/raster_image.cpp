/*
 * Recognises an encoded image by its leading bytes and decodes PNG through libpng or JPEG through
 * libjpeg into 8-bit RGBA; a set of other known formats is only named in the error. Both decoders
 * split into an outer function that owns the library structs through a small destructor-bearing
 * struct and an inner *_decode_into function that holds the setjmp, so library errors longjmp back
 * with their text left in a state object the outer function owns. Image sizes are checked against
 * kImageMemoryLimit before any pixel buffer is allocated.
 */
#include "label/raster_image.h"

#include <png.h>

#include <array>
#include <csetjmp>
#include <cstdio>
#include <cstring>
#include <optional>
#include <string_view>
#include <vector>

// jpeglib.h needs FILE and size_t declared first.
#include <jerror.h>
#include <jpeglib.h>

namespace quorvane {

namespace {

// Returned for every over-budget result and for allocation failures, so callers can tell memory
// problems from bad data by this exact text.
constexpr std::string_view kMemoryLimit = "Memory limit exceeded";

// True when the bytes at offset `at` equal `magic`; data shorter than at plus the magic's length
// gives false, so short or empty input never matches.
bool starts_with(std::span<const std::uint8_t> data, std::string_view magic, std::size_t at = 0) {
  if (data.size() < at + magic.size()) return false;
  return std::memcmp(data.data() + at, magic.data(), magic.size()) == 0;
}

// Formats that are recognised but not decoded, by their signatures.
std::optional<std::string_view> unsupported_format(std::span<const std::uint8_t> data) {
  using namespace std::string_view_literals;
  // Checked in order, and the first match names the format. The sv literals keep their embedded
  // zero bytes; a plain literal would turn into a string_view that stops at the first zero.
  if (starts_with(data, "GIF87a") || starts_with(data, "GIF89a")) return "GIF";
  if (starts_with(data, "RIFF") && starts_with(data, "WEBP", 8)) return "WebP";
  if (starts_with(data, "II*\0"sv) || starts_with(data, "MM\0*"sv)) return "TIFF";
  if (starts_with(data, "BM")) return "BMP";
  if (starts_with(data, "\0\0\1\0"sv) || starts_with(data, "\0\0\2\0"sv)) return "ICO";
  if (starts_with(data, "qoif")) return "QOI";
  if (starts_with(data, "farbfeld")) return "farbfeld";
  if (starts_with(data, "DDS ")) return "DDS";
  if (starts_with(data, "#?RADIANCE") || starts_with(data, "#?RGBE")) return "HDR";
  if (starts_with(data, "\x76\x2f\x31\x01")) return "OpenEXR";
  if (starts_with(data, "ftypavif", 4) || starts_with(data, "ftypavis", 4)) return "AVIF";
  if (data.size() >= 2 && data[0] == 'P' && data[1] >= '1' && data[1] <= '7') return "PNM";
  return std::nullopt;
}

// Counts four bytes per RGBA output pixel plus `extra`. With the 512 MiB limit, 8000 x 8000 needs
// 256 000 000 bytes and fits, while 12000 x 12000 needs 576 000 000 and does not.
bool fits_budget(std::uint64_t width, std::uint64_t height, std::uint64_t extra = 0) {
  return width * height * 4 + extra <= kImageMemoryLimit;
}

// ---- PNG ----

struct PngReadState {
  std::span<const std::uint8_t> data;
  std::size_t offset = 0;
  std::string error;
};

// Keeps only the first message, then jumps back to the setjmp in png_decode_into; it never
// returns.
void png_fail(png_structp png, png_const_charp message) {
  auto* state = static_cast<PngReadState*>(png_get_error_ptr(png));
  if (state->error.empty()) state->error = message;
  png_longjmp(png, 1);
}

void png_ignore_warning(png_structp, png_const_charp) {}

// Serves libpng's reads from the span. A request past the end raises png_error, which does not
// return, so offset never passes data.size() and the subtraction cannot wrap.
void png_read_from_memory(png_structp png, png_bytep out, png_size_t length) {
  auto* state = static_cast<PngReadState*>(png_get_io_ptr(png));
  if (state->data.size() - state->offset < length) {
    png_error(png, "unexpected end of data");
  }
  std::memcpy(out, state->data.data() + state->offset, length);
  state->offset += length;
}

// Owns the libpng read and info structs; the destructor passes null for an info struct that was
// never created.
struct PngReader {
  png_structp png = nullptr;
  png_infop info = nullptr;
  ~PngReader() { png_destroy_read_struct(&png, info != nullptr ? &info : nullptr, nullptr); }
};

// Keeps only trivially destructible locals between setjmp and any longjmp, so the jump skips
// no destructor; the output vector lives in the caller.
bool png_decode_into(PngReader& reader, PngReadState& state, RgbaImage& out,
                     std::vector<png_bytep>& rows, bool& over_budget) {
  png_structp png = reader.png;
  png_infop info = reader.info;
  if (setjmp(png_jmpbuf(png))) return false;
  png_set_read_fn(png, &state, png_read_from_memory);
  // Our own memory budget decides, not libpng's default size limits.
  png_set_user_limits(png, 0x7fffffff, 0x7fffffff);
  png_read_info(png, info);
  const png_uint_32 width = png_get_image_width(png, info);
  const png_uint_32 height = png_get_image_height(png, info);
  // libpng keeps two rows of its own in the file's layout (up to 8 bytes a pixel for 16-bit
  // RGBA), which can outweigh the RGBA output of a very wide image.
  const std::uint64_t library_rows = 2 * (std::uint64_t{png_get_rowbytes(png, info)} + 64);
  // The extra covers the row-pointer array and libpng's two working rows, so all of them are
  // counted before anything is allocated.
  if (!fits_budget(width, height, std::uint64_t{height} * sizeof(png_bytep) + library_rows)) {
    over_budget = true;
    return false;
  }
  const int color_type = png_get_color_type(png, info);
  // Together these bring every colour type to 8-bit RGBA: palettes and low bit depths expand to 8
  // bits with tRNS becoming alpha, 16-bit samples drop to 8, gray becomes RGB, and images without
  // alpha get an opaque 255 filler.
  png_set_expand(png);
  png_set_strip_16(png);
  if (color_type == PNG_COLOR_TYPE_GRAY || color_type == PNG_COLOR_TYPE_GRAY_ALPHA) {
    png_set_gray_to_rgb(png);
  }
  png_set_filler(png, 0xFF, PNG_FILLER_AFTER);
  png_set_interlace_handling(png);
  png_read_update_info(png, info);
  // The row pointers below assume exactly four bytes a pixel; any other layout becomes a format
  // error instead of an overrun.
  if (png_get_rowbytes(png, info) != std::size_t{width} * 4) {
    png_error(png, "unexpected row layout after conversion to RGBA");
  }
  out.width = width;
  out.height = height;
  out.pixels.resize(std::size_t{width} * height * 4);
  rows.resize(height);
  for (png_uint_32 y = 0; y < height; ++y) rows[y] = &out.pixels[std::size_t{y} * width * 4];
  png_read_image(png, rows.data());
  png_read_end(png, nullptr);
  return true;
}

// ---- JPEG ----

struct JpegError {
  // Must stay the first member: cinfo.err points at it, and jpeg_fail casts that pointer back to
  // the whole JpegError.
  jpeg_error_mgr manager;
  std::jmp_buf jump;
  int code = 0;
  char message[JMSG_LENGTH_MAX] = {};
};

// Installed as error_exit: records the code and formatted text for decode_jpeg, then jumps to the
// setjmp in jpeg_decode_into; it never returns.
void jpeg_fail(j_common_ptr cinfo) {
  auto* error = reinterpret_cast<JpegError*>(cinfo->err);
  error->code = error->manager.msg_code;
  (*cinfo->err->format_message)(cinfo, error->message);
  std::longjmp(error->jump, 1);
}

// A warning (level -1) means corrupt or truncated data, which libjpeg would otherwise fill in
// with gray; it fails like an error. Trace messages (level 0 and up) are dropped.
void jpeg_warning_fails(j_common_ptr cinfo, int level) {
  if (level < 0) jpeg_fail(cinfo);
}

struct JpegReader {
  jpeg_decompress_struct cinfo{};
  // Set only after jpeg_create_decompress succeeds, so the destructor never destroys an object
  // that was not created, even when creation itself jumps out.
  bool created = false;
  ~JpegReader() {
    if (created) jpeg_destroy_decompress(&cinfo);
  }
};

bool jpeg_decode_into(JpegReader& reader, JpegError& error, std::span<const std::uint8_t> data,
                      RgbaImage& out, std::vector<std::uint8_t>& row, bool& over_budget) {
  jpeg_decompress_struct& cinfo = reader.cinfo;
  cinfo.err = jpeg_std_error(&error.manager);
  error.manager.error_exit = jpeg_fail;
  error.manager.emit_message = jpeg_warning_fails;
  if (setjmp(error.jump)) return false;
  jpeg_create_decompress(&cinfo);
  reader.created = true;
  jpeg_mem_src(&cinfo, data.data(), static_cast<unsigned long>(data.size()));
  jpeg_read_header(&cinfo, TRUE);
  // YCCK is requested as CMYK and converted by the library; every other colour space is read as
  // RGBA with opaque alpha.
  const bool cmyk = cinfo.jpeg_color_space == JCS_CMYK || cinfo.jpeg_color_space == JCS_YCCK;
  cinfo.out_color_space = cmyk ? JCS_CMYK : JCS_EXT_RGBA;
  const std::uint64_t width = cinfo.image_width;
  const std::uint64_t height = cinfo.image_height;
  if (!fits_budget(width, height)) {
    over_budget = true;
    return false;
  }
  // What the library may hold for itself (progressive coefficients) comes out of the same budget.
  cinfo.mem->max_memory_to_use = static_cast<long>(kImageMemoryLimit - width * height * 4);
  jpeg_start_decompress(&cinfo);
  if (cinfo.output_components != 4) {
    ERREXIT(&cinfo, JERR_BAD_IN_COLORSPACE);
  }
  out.width = cinfo.output_width;
  out.height = cinfo.output_height;
  out.pixels.resize(std::size_t{out.width} * out.height * 4);
  row.resize(std::size_t{out.width} * 4);
  while (cinfo.output_scanline < cinfo.output_height) {
    std::uint8_t* dst = &out.pixels[std::size_t{cinfo.output_scanline} * out.width * 4];
    JSAMPROW rows[1] = {dst};
    jpeg_read_scanlines(&cinfo, rows, 1);
    if (cmyk) {
      // Adobe writes CMYK inverted, so each sample is already "amount of white"; K scales all.
      for (std::uint32_t x = 0; x < out.width; ++x) {
        std::uint8_t* p = dst + std::size_t{x} * 4;
        const unsigned k = p[3];
        // Example: a sample of 200 with K of 128 gives 200 * 128 / 255 = 100; K of 255 leaves the
        // sample unchanged and K of 0 gives black.
        p[0] = static_cast<std::uint8_t>(p[0] * k / 255);
        p[1] = static_cast<std::uint8_t>(p[1] * k / 255);
        p[2] = static_cast<std::uint8_t>(p[2] * k / 255);
        p[3] = 255;
      }
    }
  }
  jpeg_finish_decompress(&cinfo);
  return true;
}

std::expected<RgbaImage, std::string> decode_jpeg(std::span<const std::uint8_t> data) {
  JpegReader reader;
  JpegError error;
  RgbaImage out;
  std::vector<std::uint8_t> row;
  bool over_budget = false;
  if (jpeg_decode_into(reader, error, data, out, row, over_budget)) return out;
  // Any other failure, such as corrupt data or a failing warning, keeps the library's own
  // formatted text.
  if (over_budget || error.code == JERR_NO_BACKING_STORE || error.code == JERR_OUT_OF_MEMORY) {
    return std::unexpected(std::string(kMemoryLimit));
  }
  return std::unexpected("Format error decoding JPEG: " + std::string(error.message));
}

}  // namespace

// state lives here because libpng's callbacks hold its address for the whole decode; failing to
// create the structs is reported as the memory limit.
std::expected<RgbaImage, std::string> decode_png(std::span<const std::uint8_t> data) {
  PngReadState state{data, 0, {}};
  PngReader reader;
  reader.png = png_create_read_struct(PNG_LIBPNG_VER_STRING, &state, png_fail, png_ignore_warning);
  if (reader.png == nullptr) return std::unexpected(std::string(kMemoryLimit));
  reader.info = png_create_info_struct(reader.png);
  if (reader.info == nullptr) return std::unexpected(std::string(kMemoryLimit));
  RgbaImage out;
  std::vector<png_bytep> rows;
  bool over_budget = false;
  if (png_decode_into(reader, state, out, rows, over_budget)) return out;
  if (over_budget) return std::unexpected(std::string(kMemoryLimit));
  return std::unexpected("Format error decoding PNG: " + state.error);
}

std::expected<RgbaImage, std::string> decode_raster_image(std::span<const std::uint8_t> data) {
  static constexpr std::array<std::uint8_t, 8> kPngSignature = {0x89, 'P', 'N', 'G',
                                                                 '\r', '\n', 0x1A, '\n'};
  if (data.size() >= kPngSignature.size() &&
      std::memcmp(data.data(), kPngSignature.data(), kPngSignature.size()) == 0) {
    return decode_png(data);
  }
  if (data.size() >= 3 && data[0] == 0xFF && data[1] == 0xD8 && data[2] == 0xFF) {
    return decode_jpeg(data);
  }
  if (auto format = unsupported_format(data)) {
    return std::unexpected("The image format " + std::string(*format) + " is not supported");
  }
  return std::unexpected(std::string("The image format could not be determined"));
}

}  // namespace quorvane
