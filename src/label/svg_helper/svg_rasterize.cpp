#include "label/svg_helper/svg_rasterize.h"

#include <cairo.h>
#include <librsvg/rsvg.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <memory>
#include <optional>
#include <string_view>
#include <vector>

#include "label/luma_over_white.h"
#include "label/numeric.h"
#include "label/raster_image.h"
#include "label/svg_helper/bounded_gunzip.h"

namespace quorvane {

namespace {

constexpr double kPixelsPerInch = 96.0;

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
using HandlePtr = std::unique_ptr<RsvgHandle, GObjectUnref>;

SvgRenderFailure svg_failure(std::string text) {
  return {SvgRenderFailure::Kind::Svg, std::move(text)};
}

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
      return false;
    }
    if (data.size() - i <= extra) return false;
    for (std::size_t k = 1; k <= extra; ++k) {
      if ((data[i + k] & 0xC0) != 0x80) return false;
      cp = (cp << 6) | (data[i + k] & 0x3F);
    }
    if (cp < min || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return false;
    i += extra + 1;
  }
  return true;
}

// librsvg reports XML faults as "XML parse error: Error domain D code C on line L column K of
// data: MESSAGE"; the message and its position are what a user can act on.
std::string parse_error_text(std::string_view message) {
  constexpr std::string_view kElements = "XML elements";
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
  return "SVG data parsing failed cause " + text;
}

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
    case RSVG_UNIT_EX: return length.length * 6.0;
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
    if (w) return {*w, *w * viewbox.height / viewbox.width};
    if (h) return {*h * viewbox.width / viewbox.height, *h};
    return {viewbox.width, viewbox.height};
  }
  return {w.value_or(100.0), h.value_or(100.0)};
}

// The SVG library refuses a document with more elements than this, but only after building
// them all, which takes far more memory than the budget.
constexpr std::size_t kMaxElements = 1'000'000;

// Start tags: "<" followed by a name, so closing tags, comments, declarations and processing
// instructions do not count.
bool too_many_elements(std::span<const std::uint8_t> data) {
  std::size_t count = 0;
  for (std::size_t i = 0; i + 1 < data.size(); ++i) {
    if (data[i] != '<') continue;
    const std::uint8_t next = data[i + 1];
    if (next == '/' || next == '!' || next == '?' || next <= ' ') continue;
    if (++count > kMaxElements) return true;
  }
  return false;
}

// Cairo clips shapes at a surface's edges, which shifts the anti-aliasing of the pixels there a
// little; a piece is drawn with this much canvas around it, and only its inside is kept.
constexpr std::uint32_t kTileMargin = 8;

struct Tile {
  std::uint32_t x = 0;
  std::uint32_t y = 0;
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  std::uint32_t margin = 0;
};

using SurfacePtr = std::unique_ptr<cairo_surface_t, SurfaceDestroy>;

// Draws one piece of the canvas into `surface` (cleared first; the piece fills its top-left),
// shifted by whole pixels so that it matches the same pixels of a canvas drawn at once, and
// writes it into the gray image.
std::optional<SvgRenderFailure> render_tile(RsvgHandle* handle, const DocumentSize& size,
                                            cairo_surface_t* surface, const Tile& tile,
                                            GrayImage& out) {
  cairo_surface_flush(surface);
  unsigned char* pixels = cairo_image_surface_get_data(surface);
  const int stride = cairo_image_surface_get_stride(surface);
  if (pixels == nullptr || stride < 0 ||
      static_cast<std::uint64_t>(stride) < (std::uint64_t{tile.width} + 2 * tile.margin) * 4) {
    return svg_failure("SVG pixel buffer is invalid");
  }
  std::memset(pixels, 0, static_cast<std::size_t>(stride) * static_cast<std::size_t>(cairo_image_surface_get_height(surface)));
  cairo_surface_mark_dirty(surface);
  {
    std::unique_ptr<cairo_t, CairoDestroy> cr(cairo_create(surface));
    cairo_translate(cr.get(), static_cast<double>(tile.margin) - tile.x,
                    static_cast<double>(tile.margin) - tile.y);
    const RsvgRectangle viewport{0, 0, size.width, size.height};
    GError* raw_error = nullptr;
    const gboolean rendered = rsvg_handle_render_document(handle, cr.get(), &viewport, &raw_error);
    const ErrorPtr error(raw_error);
    if (!rendered) return svg_failure(error ? error->message : "rendering failed");
    if (cairo_status(cr.get()) == CAIRO_STATUS_NO_MEMORY) {
      return SvgRenderFailure{SvgRenderFailure::Kind::Memory, {}};
    }
  }
  cairo_surface_flush(surface);
  // Cairo keeps native-endian 0xAARRGGBB words with colour premultiplied by alpha.
  for (std::uint32_t row = 0; row < tile.height; ++row) {
    const auto* src = reinterpret_cast<const std::uint32_t*>(
        pixels + (std::size_t{row} + tile.margin) * static_cast<std::size_t>(stride)) + tile.margin;
    std::uint8_t* dst = &out.pixels[(std::size_t{tile.y} + row) * out.width + tile.x];
    for (std::uint32_t x = 0; x < tile.width; ++x) {
      const std::uint32_t argb = src[x];
      const std::uint32_t a = argb >> 24;
      if (a == 0) {
        dst[x] = 255;
        continue;
      }
      std::uint32_t r = (argb >> 16) & 0xFF;
      std::uint32_t g = (argb >> 8) & 0xFF;
      std::uint32_t b = argb & 0xFF;
      if (a != 255) {
        r = std::min<std::uint32_t>(255, (r * 255 + a / 2) / a);
        g = std::min<std::uint32_t>(255, (g * 255 + a / 2) / a);
        b = std::min<std::uint32_t>(255, (b * 255 + a / 2) / a);
      }
      dst[x] = luma_over_white(r, g, b, a);
    }
  }
  return std::nullopt;
}

}  // namespace

SvgRenderResult rasterize_svg(std::span<const std::uint8_t> data, const SvgTileLimits& tiles) {
  std::vector<std::uint8_t> inflated;
  if (data.size() >= 2 && data[0] == 0x1F && data[1] == 0x8B) {
    auto unpacked = bounded_gunzip(data, kImageMemoryLimit);
    if (!unpacked && unpacked.error() == GunzipFailure::TooLarge) {
      return std::unexpected(SvgRenderFailure{SvgRenderFailure::Kind::Memory, {}});
    }
    if (!unpacked) return std::unexpected(svg_failure("provided data has a malformed GZip content"));
    inflated = std::move(*unpacked);
    data = inflated;
  }
  if (!is_utf8(data)) return std::unexpected(svg_failure("provided data has not an UTF-8 encoding"));
  if (too_many_elements(data)) {
    return std::unexpected(svg_failure("the maximum number of SVG elements has been reached"));
  }

  GError* raw_error = nullptr;
  // Loaded without a base location, so only data: references inside the document resolve.
  HandlePtr handle(rsvg_handle_new_from_data(data.data(), data.size(), &raw_error));
  ErrorPtr error(raw_error);
  if (!handle) return std::unexpected(svg_failure(parse_error_text(error ? error->message : "unknown error")));
  inflated = {};
  // Logos have no fonts. The renderer process also draws no text at all, since a document's own
  // styles can override this sheet.
  static constexpr char kNoText[] = "text, tspan, textPath { display: none !important; }";
  raw_error = nullptr;
  rsvg_handle_set_stylesheet(handle.get(), reinterpret_cast<const guint8*>(kNoText),
                             sizeof kNoText - 1, &raw_error);
  error.reset(raw_error);

  const DocumentSize size = document_size(handle.get());
  if (!std::isfinite(size.width) || !std::isfinite(size.height) || size.width <= 0 ||
      size.height <= 0) {
    return std::unexpected(svg_failure("SVG has an invalid size"));
  }
  std::uint32_t w = label_math::to_u32(label_math::round_half_away(static_cast<float>(size.width)));
  std::uint32_t h = label_math::to_u32(label_math::round_half_away(static_cast<float>(size.height)));
  w = std::max<std::uint32_t>(w, 1);
  h = std::max<std::uint32_t>(h, 1);
  if (w >= 536'870'912 || std::uint64_t{w} * h * 4 > kImageMemoryLimit) {
    return std::unexpected(svg_failure("SVG has invalid dimensions"));
  }

  const bool whole = w <= tiles.max_side && h <= tiles.max_side && std::uint64_t{w} * h <= tiles.max_pixels;
  const std::uint32_t margin = whole ? 0 : kTileMargin;
  const std::uint32_t max_side = std::max<std::uint32_t>(tiles.max_side, 2 * margin + 1) - 2 * margin;
  const std::uint32_t tile_width = std::min(w, max_side);
  const std::uint32_t tile_height = static_cast<std::uint32_t>(std::clamp<std::uint64_t>(
      tiles.max_pixels / tile_width, 1, std::min(h, max_side)));
  // One surface serves every piece.
  const SurfacePtr surface(cairo_image_surface_create(CAIRO_FORMAT_ARGB32,
                                                      static_cast<int>(tile_width + 2 * margin),
                                                      static_cast<int>(tile_height + 2 * margin)));
  const cairo_status_t status = cairo_surface_status(surface.get());
  if (status == CAIRO_STATUS_NO_MEMORY) {
    return std::unexpected(SvgRenderFailure{SvgRenderFailure::Kind::Memory, {}});
  }
  if (status != CAIRO_STATUS_SUCCESS) return std::unexpected(svg_failure("SVG has invalid dimensions"));

  GrayImage out{w, h, std::vector<std::uint8_t>(std::size_t{w} * h)};
  for (std::uint32_t y = 0; y < h; y += tile_height) {
    for (std::uint32_t x = 0; x < w; x += tile_width) {
      const Tile tile{x, y, std::min(tile_width, w - x), std::min(tile_height, h - y), margin};
      if (auto failure = render_tile(handle.get(), size, surface.get(), tile, out)) {
        return std::unexpected(*failure);
      }
    }
  }
  return out;
}

}  // namespace quorvane
