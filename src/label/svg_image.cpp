/*
 * Turns SVG bytes into an unpremultiplied RGBA image with librsvg and cairo, inside the calling
 * process. render_svg inflates gzip input, checks that the text is UTF-8, parses it with librsvg
 * and hides all text through a user stylesheet. document_size and absolute_pixels turn the root's
 * intrinsic width, height and viewBox into a pixel size, and the rounded size must fit cairo's
 * side limit and the image budget. Cairo draws into an ARGB32 surface, whose premultiplied words
 * are then unpacked row by row into RGBA bytes.
 */
#include "label/svg_image.h"

#include <cairo.h>
#include <librsvg/rsvg.h>
#include <zlib.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <memory>
#include <optional>
#include <string_view>
#include <vector>

#include "label/numeric.h"
#include "label/raster_image.h"

namespace quorvane {

namespace {

// Absolute units convert at this density, so 1in gives 96 pixels.
constexpr double kPixelsPerInch = 96.0;
// Cairo's own limit for one side of an image surface.
constexpr std::uint32_t kMaxSurfaceSide = 32767;

// Deleters that let unique_ptr release GObjects, GErrors, cairo surfaces and cairo contexts on
// every return path.
struct GObjectUnref {
  void operator()(gpointer object) const { g_object_unref(object); }
};
struct GErrorFree {
  void operator()(GError* error) const { g_error_free(error); }
};
struct SurfaceDestroy {
  void operator()(cairo_surface_t* surface) const { cairo_surface_destroy(surface); }
};
struct CairoDestroy {
  void operator()(cairo_t* cr) const { cairo_destroy(cr); }
};

using ErrorPtr = std::unique_ptr<GError, GErrorFree>;

// Inflates one gzip stream from memory in 16 KiB steps, appending each step's output, and returns
// nullopt unless the stream reaches its end.
std::optional<std::vector<std::uint8_t>> gunzip(std::span<const std::uint8_t> data) {
  z_stream stream{};
  // Window bits of 15 + 16 make zlib expect a gzip header and trailer rather than a zlib one.
  if (inflateInit2(&stream, 15 + 16) != Z_OK) return std::nullopt;
  std::vector<std::uint8_t> out;
  std::uint8_t chunk[16384];
  stream.next_in = const_cast<Bytef*>(data.data());
  stream.avail_in = static_cast<uInt>(data.size());
  int status = Z_OK;
  while (status != Z_STREAM_END) {
    stream.next_out = chunk;
    stream.avail_out = sizeof chunk;
    status = inflate(&stream, Z_NO_FLUSH);
    // Any other status, such as a data or buffer error, ends the loop, and the call then returns
    // nullopt.
    if (status != Z_OK && status != Z_STREAM_END) break;
    out.insert(out.end(), chunk, chunk + (sizeof chunk - stream.avail_out));
    // If the input is used up without the stream ending, the data was cut short: the loop stops
    // with status Z_OK, so the result below is nullopt.
    if (status == Z_OK && stream.avail_in == 0 && stream.avail_out != 0) break;
  }
  inflateEnd(&stream);
  if (status != Z_STREAM_END) return std::nullopt;
  return out;
}

// Walks the bytes one sequence at a time; the lead byte gives the number of continuation bytes and
// the smallest code point that this length may encode.
bool is_utf8(std::span<const std::uint8_t> data) {
  std::size_t i = 0;
  while (i < data.size()) {
    const std::uint8_t c = data[i];
    std::size_t extra = 0;
    std::uint32_t min = 0;
    std::uint32_t cp = 0;
    if (c < 0x80) {
      ++i;
      continue;
    } else if ((c & 0xE0) == 0xC0) {
      extra = 1, min = 0x80, cp = c & 0x1F;
    } else if ((c & 0xF0) == 0xE0) {
      extra = 2, min = 0x800, cp = c & 0x0F;
    } else if ((c & 0xF8) == 0xF0) {
      extra = 3, min = 0x10000, cp = c & 0x07;
    } else {
      // A stray continuation byte (10xxxxxx) or a lead byte of 0xF8 or above is refused.
      return false;
    }
    // Fewer than `extra` bytes are left after the lead byte, so the sequence is cut off at the end
    // of the data.
    if (data.size() - i <= extra) return false;
    for (std::size_t k = 1; k <= extra; ++k) {
      if ((data[i + k] & 0xC0) != 0x80) return false;
      cp = (cp << 6) | (data[i + k] & 0x3F);
    }
    // Refuses overlong forms and surrogates: C0 80 decodes to 0, which is below the two-byte
    // minimum of 0x80, and ED A0 80 decodes to 0xD800.
    if (cp < min || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return false;
    i += extra + 1;
  }
  return true;
}

// librsvg reports XML faults as "XML parse error: Error domain D code C on line L column K of
// data: MESSAGE"; the message and its position are what a user can act on.
std::string parse_error_text(std::string_view message) {
  constexpr std::string_view kElements = "XML elements";
  // librsvg's refusal for too many elements is recognised by its opening words, and it is reported
  // with the same text that checked_svg_text uses.
  if (message.starts_with("cannot load more than") && message.find(kElements) != std::string_view::npos) {
    return "the maximum number of SVG elements has been reached";
  }
  constexpr std::string_view kXml = "XML parse error: ";
  if (message.starts_with(kXml)) message.remove_prefix(kXml.size());
  while (!message.empty() && (message.back() == '\n' || message.back() == ' ')) message.remove_suffix(1);
  unsigned long line = 0;
  unsigned long column = 0;
  int domain = 0;
  int code = 0;
  int consumed = 0;
  const std::string text(message);
  if (std::sscanf(text.c_str(), "Error domain %d code %d on line %lu column %lu of data: %n", &domain,
                  &code, &line, &column, &consumed) == 4 &&
      consumed > 0) {
    return "SVG data parsing failed cause " + text.substr(static_cast<std::size_t>(consumed)) + " at " +
           std::to_string(line) + ":" + std::to_string(column);
  }
  // A message of any other shape keeps its whole text, minus the prefix and the trailing newlines
  // and spaces.
  return "SVG data parsing failed cause " + text;
}

// Converts an absolute length to pixels at 96 per inch: 72pt gives 96, and 10mm gives about 37.8.
std::optional<double> absolute_pixels(const RsvgLength& length) {
  switch (length.unit) {
    case RSVG_UNIT_PX: return length.length;
    case RSVG_UNIT_IN: return length.length * kPixelsPerInch;
    case RSVG_UNIT_CM: return length.length * kPixelsPerInch / 2.54;
    case RSVG_UNIT_MM: return length.length * kPixelsPerInch / 25.4;
    case RSVG_UNIT_PT: return length.length * kPixelsPerInch / 72.0;
    case RSVG_UNIT_PC: return length.length * kPixelsPerInch / 6.0;
    // The default font size is 12 pixels.
    case RSVG_UNIT_EM: return length.length * 12.0;
    // An ex counts as half of the 12-pixel em.
    case RSVG_UNIT_EX: return length.length * 6.0;
    // Percentages and other relative units have no absolute size, so that side counts as missing.
    default: return std::nullopt;
  }
}

struct DocumentSize {
  double width = 0;
  double height = 0;
};

// Width and height where they are absolute; a missing side follows the viewBox's aspect, or the
// whole viewBox, or 100 pixels without one.
DocumentSize document_size(RsvgHandle* handle) {
  gboolean has_width = FALSE;
  gboolean has_height = FALSE;
  gboolean has_viewbox = FALSE;
  RsvgLength width{};
  RsvgLength height{};
  RsvgRectangle viewbox{};
  rsvg_handle_get_intrinsic_dimensions(handle, &has_width, &width, &has_height, &height,
                                       &has_viewbox, &viewbox);
  std::optional<double> w = has_width ? absolute_pixels(width) : std::nullopt;
  std::optional<double> h = has_height ? absolute_pixels(height) : std::nullopt;
  if (w && h) return {*w, *h};
  if (has_viewbox) {
    // If only the width is absolute, the height follows the viewBox's aspect: a width of 200 with
    // a viewBox of 0 0 100 50 gives 200 x 100.
    if (w) return {*w, *w * viewbox.height / viewbox.width};
    if (h) return {*h * viewbox.width / viewbox.height, *h};
    // If neither side is absolute, the viewBox's own width and height are used.
    return {viewbox.width, viewbox.height};
  }
  // Without a viewBox, each missing side is 100 pixels: a width of 40mm alone gives about 151.2 x
  // 100.
  return {w.value_or(100.0), h.value_or(100.0)};
}

}  // namespace

std::expected<RgbaImage, std::string> render_svg(std::span<const std::uint8_t> data) {
  std::optional<std::vector<std::uint8_t>> inflated;
  // Data starting with the gzip magic bytes 1F 8B is inflated into `inflated`, and `data` is
  // pointed at that copy for the rest of the call.
  if (data.size() >= 2 && data[0] == 0x1F && data[1] == 0x8B) {
    inflated = gunzip(data);
    if (!inflated) return std::unexpected(std::string("provided data has a malformed GZip content"));
    data = *inflated;
  }
  if (!is_utf8(data)) return std::unexpected(std::string("provided data has not an UTF-8 encoding"));

  GError* raw_error = nullptr;
  // Loaded without a base location, so only data: references inside the document resolve.
  std::unique_ptr<RsvgHandle, GObjectUnref> handle(
      rsvg_handle_new_from_data(data.data(), data.size(), &raw_error));
  ErrorPtr error(raw_error);
  if (!handle) {
    return std::unexpected(parse_error_text(error ? error->message : "unknown error"));
  }
  // No fonts are meant to be available to logos, so text never shows.
  static constexpr char kNoText[] = "text, tspan, textPath { display: none !important; }";
  // raw_error is cleared before reuse; the reset below then frees the earlier GError that `error`
  // still owns.
  raw_error = nullptr;
  rsvg_handle_set_stylesheet(handle.get(), reinterpret_cast<const guint8*>(kNoText),
                             sizeof kNoText - 1, &raw_error);
  error.reset(raw_error);

  const DocumentSize size = document_size(handle.get());
  // Zero and negative sizes end here, as does an infinite or NaN side that comes from dividing by
  // a zero viewBox side in document_size.
  if (!std::isfinite(size.width) || !std::isfinite(size.height) || size.width <= 0 ||
      size.height <= 0) {
    return std::unexpected(std::string("SVG has an invalid size"));
  }
  // Each side rounds half away from zero, so 10.5 becomes 11; a side under 0.5 rounds to 0 and is
  // then raised to 1.
  std::uint32_t w = label_math::to_u32(label_math::round_half_away(static_cast<float>(size.width)));
  std::uint32_t h = label_math::to_u32(label_math::round_half_away(static_cast<float>(size.height)));
  w = std::max<std::uint32_t>(w, 1);
  h = std::max<std::uint32_t>(h, 1);
  // Refuses any side above cairo's 32767 and any canvas whose four-byte pixels would exceed the
  // image budget; the product is computed in 64 bits.
  if (w >= 536'870'912 || w > kMaxSurfaceSide || h > kMaxSurfaceSide ||
      std::uint64_t{w} * h * 4 > kImageMemoryLimit) {
    return std::unexpected(std::string("SVG has invalid dimensions"));
  }

  std::unique_ptr<cairo_surface_t, SurfaceDestroy> surface(
      cairo_image_surface_create(CAIRO_FORMAT_ARGB32, static_cast<int>(w), static_cast<int>(h)));
  // Cairo reports a surface it could not create through the surface's status rather than through a
  // null pointer.
  if (cairo_surface_status(surface.get()) != CAIRO_STATUS_SUCCESS) {
    return std::unexpected(std::string("SVG has invalid dimensions"));
  }
  {
    // The context is destroyed when this block ends, before the surface is flushed and read.
    std::unique_ptr<cairo_t, CairoDestroy> cr(cairo_create(surface.get()));
    // The viewport keeps the unrounded size, so a document 10.4 pixels wide is drawn 10.4 wide
    // onto a 10-pixel surface, and cairo clips the rest.
    const RsvgRectangle viewport{0, 0, size.width, size.height};
    raw_error = nullptr;
    const gboolean rendered = rsvg_handle_render_document(handle.get(), cr.get(), &viewport, &raw_error);
    error.reset(raw_error);
    if (!rendered) {
      // A rendering failure returns librsvg's message as it is, without the reshaping done by
      // parse_error_text.
      return std::unexpected(std::string(error ? error->message : "rendering failed"));
    }
  }
  // Flushing makes cairo finish any pending drawing before the surface's memory is read directly.
  cairo_surface_flush(surface.get());
  const unsigned char* pixels = cairo_image_surface_get_data(surface.get());
  const int stride = cairo_image_surface_get_stride(surface.get());
  // The stride must cover a row of w four-byte pixels, because each row is read starting at y *
  // stride.
  if (pixels == nullptr || stride < 0 || static_cast<std::uint64_t>(stride) < std::uint64_t{w} * 4) {
    return std::unexpected(std::string("SVG pixel buffer is invalid"));
  }

  // Cairo keeps native-endian 0xAARRGGBB words with colour premultiplied by alpha; undo both.
  RgbaImage out{w, h, std::vector<std::uint8_t>(std::size_t{w} * h * 4)};
  for (std::uint32_t y = 0; y < h; ++y) {
    const auto* row = reinterpret_cast<const std::uint32_t*>(pixels + std::size_t{y} * static_cast<std::size_t>(stride));
    std::uint8_t* dst = &out.pixels[std::size_t{y} * w * 4];
    for (std::uint32_t x = 0; x < w; ++x) {
      const std::uint32_t argb = row[x];
      const std::uint32_t a = argb >> 24;
      std::uint32_t r = (argb >> 16) & 0xFF;
      std::uint32_t g = (argb >> 8) & 0xFF;
      std::uint32_t b = argb & 0xFF;
      // Fully opaque and fully transparent pixels are copied as stored; every other pixel is
      // divided by its alpha, with rounding.
      if (a != 0 && a != 255) {
        // For a = 128 and a stored r of 64: (64 * 255 + 64) / 128 = 128. The min stops a channel
        // stored above its alpha from going past 255.
        r = std::min<std::uint32_t>(255, (r * 255 + a / 2) / a);
        g = std::min<std::uint32_t>(255, (g * 255 + a / 2) / a);
        b = std::min<std::uint32_t>(255, (b * 255 + a / 2) / a);
      }
      dst[x * 4 + 0] = static_cast<std::uint8_t>(r);
      dst[x * 4 + 1] = static_cast<std::uint8_t>(g);
      dst[x * 4 + 2] = static_cast<std::uint8_t>(b);
      dst[x * 4 + 3] = static_cast<std::uint8_t>(a);
    }
  }
  return out;
}

}  // namespace quorvane
