/*
 * Turns SVG bytes into the gray logo through librsvg and cairo. rasterize_svg checks the bytes
 * with checked_svg_text, parses them into an RsvgHandle, hides text with a user style sheet, reads
 * the document's intrinsic size and asks svg_canvas for the gray image and its pieces. One ARGB32
 * surface, big enough for every piece with its margin, is reused by render_tile for each piece in
 * turn: it is cleared, the whole document is drawn shifted so that the piece lands inside the
 * margin, and the piece's pixels are written into the gray image. The first failing piece ends the
 * render; librsvg faults become Svg failures with text, and cairo running out of memory becomes a
 * Memory failure.
 */
#include "label/svg_helper/svg_rasterize.h"

#include <cairo.h>
#include <librsvg/rsvg.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <memory>
#include <optional>
#include <string_view>
#include <vector>

#include "label/luma_over_white.h"
#include "label/raster_image.h"
#include "label/svg_helper/svg_canvas.h"
#include "label/svg_helper/svg_text.h"

namespace quorvane {

namespace {

// Deleters for unique_ptr, so that GLib and cairo objects are released on each early return below.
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

// librsvg reports XML faults as "XML parse error: Error domain D code C on line L column K of
// data: MESSAGE"; the message and its position are what a user can act on.
std::string parse_error_text(std::string_view message) {
  // A refusal over librsvg's element count is reported with a fixed message instead of the
  // library's wording.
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
  // Any other wording is kept whole, minus the "XML parse error: " prefix.
  return "SVG data parsing failed cause " + text;
}

// A percentage or any unit not listed gives none, so document_size treats that side as missing.
std::optional<double> absolute_pixels(const RsvgLength& length) {
  switch (length.unit) {
    case RSVG_UNIT_PX: return absolute_pixels(length.length, SvgUnit::Px);
    case RSVG_UNIT_IN: return absolute_pixels(length.length, SvgUnit::In);
    case RSVG_UNIT_CM: return absolute_pixels(length.length, SvgUnit::Cm);
    case RSVG_UNIT_MM: return absolute_pixels(length.length, SvgUnit::Mm);
    case RSVG_UNIT_PT: return absolute_pixels(length.length, SvgUnit::Pt);
    case RSVG_UNIT_PC: return absolute_pixels(length.length, SvgUnit::Pc);
    case RSVG_UNIT_EM: return absolute_pixels(length.length, SvgUnit::Em);
    case RSVG_UNIT_EX: return absolute_pixels(length.length, SvgUnit::Ex);
    default: return std::nullopt;
  }
}

// A side counts only when librsvg reports it and its unit is absolute; svg_document_size then
// fills in whatever is missing.
SvgDocumentSize document_size(RsvgHandle* handle) {
  gboolean has_width = FALSE;
  gboolean has_height = FALSE;
  gboolean has_viewbox = FALSE;
  RsvgLength width{};
  RsvgLength height{};
  RsvgRectangle viewbox{};
  rsvg_handle_get_intrinsic_dimensions(handle, &has_width, &width, &has_height, &height,
                                       &has_viewbox, &viewbox);
  return svg_document_size(has_width ? absolute_pixels(width) : std::nullopt,
                           has_height ? absolute_pixels(height) : std::nullopt,
                           has_viewbox ? std::optional(SvgViewBox{viewbox.width, viewbox.height}) : std::nullopt);
}

using SurfacePtr = std::unique_ptr<cairo_surface_t, SurfaceDestroy>;

// Draws one piece of the canvas into `surface` (cleared first; the piece fills its top-left),
// shifted by whole pixels so that it matches the same pixels of a canvas drawn at once, and
// writes it into the gray image.
std::optional<SvgRenderFailure> render_tile(RsvgHandle* handle, const SvgDocumentSize& size,
                                            cairo_surface_t* surface, const SvgTile& tile,
                                            GrayImage& out) {
  // Cairo needs a flush before its pixel data is touched directly.
  cairo_surface_flush(surface);
  unsigned char* pixels = cairo_image_surface_get_data(surface);
  const int stride = cairo_image_surface_get_stride(surface);
  // Each row must hold the piece and both margins at 4 bytes a pixel, e.g. width 4080 with margin
  // 8 needs 16384 bytes, or the reads below would pass the row.
  if (pixels == nullptr || stride < 0 ||
      static_cast<std::uint64_t>(stride) < (std::uint64_t{tile.width} + 2 * tile.margin) * 4) {
    return svg_failure("SVG pixel buffer is invalid");
  }
  // Zero is fully transparent, so nothing of the previous piece stays; mark_dirty tells cairo its
  // data changed.
  std::memset(pixels, 0, static_cast<std::size_t>(stride) * static_cast<std::size_t>(cairo_image_surface_get_height(surface)));
  cairo_surface_mark_dirty(surface);
  {
    std::unique_ptr<cairo_t, CairoDestroy> cr(cairo_create(surface));
    // E.g. a piece at x = 4080 with margin 8 moves the origin to -4072, so canvas column 4080
    // lands on surface column 8.
    cairo_translate(cr.get(), static_cast<double>(tile.margin) - tile.x,
                    static_cast<double>(tile.margin) - tile.y);
    // The viewport is always the whole document, so every piece sees the same layout as a drawing
    // made at once.
    const RsvgRectangle viewport{0, 0, size.width, size.height};
    GError* raw_error = nullptr;
    const gboolean rendered = rsvg_handle_render_document(handle, cr.get(), &viewport, &raw_error);
    const ErrorPtr error(raw_error);
    if (!rendered) return svg_failure(error ? error->message : "rendering failed");
    // Only cairo's out-of-memory status is checked here; it carries no text.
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
      // Fully transparent pixels become white, as if over paper.
      if (a == 0) {
        dst[x] = 255;
        continue;
      }
      std::uint32_t r = (argb >> 16) & 0xFF;
      std::uint32_t g = (argb >> 8) & 0xFF;
      std::uint32_t b = argb & 0xFF;
      // Undoes premultiplication with rounding, e.g. a = 128, r = 64: (16320 + 64) / 128 = 128;
      // min keeps a stored colour above its alpha at 255.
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

// Each failure path returns before any piece is drawn except the loop's, which drops a partly
// filled image.
SvgRenderResult rasterize_svg(std::span<const std::uint8_t> data, const SvgTileLimits& tiles) {
  auto text = checked_svg_text(data);
  if (!text) return std::unexpected(text.error());

  GError* raw_error = nullptr;
  // Loaded without a base location, so only data: references inside the document resolve.
  HandlePtr handle(rsvg_handle_new_from_data(text->data(), text->size(), &raw_error));
  ErrorPtr error(raw_error);
  // Parse faults are turned into a message with the fault and its line and column.
  if (!handle) return std::unexpected(svg_failure(parse_error_text(error ? error->message : "unknown error")));
  *text = {};
  // Logos have no fonts. The renderer process also draws no text at all, since a document's own
  // styles can override this sheet.
  static constexpr char kNoText[] = "text, tspan, textPath { display: none !important; }";
  raw_error = nullptr;
  // The returned flag is not checked; any error is only freed, and rendering goes on either way.
  rsvg_handle_set_stylesheet(handle.get(), reinterpret_cast<const guint8*>(kNoText),
                             sizeof kNoText - 1, &raw_error);
  error.reset(raw_error);

  const SvgDocumentSize size = document_size(handle.get());
  auto canvas = svg_canvas(size, tiles);
  if (!canvas) return std::unexpected(canvas.error());
  // One surface serves every piece.
  const SurfacePtr surface(cairo_image_surface_create(CAIRO_FORMAT_ARGB32, static_cast<int>(canvas->surface_width),
                                                      static_cast<int>(canvas->surface_height)));
  // Out of memory becomes a Memory failure; any other bad status means the size was refused.
  const cairo_status_t status = cairo_surface_status(surface.get());
  if (status == CAIRO_STATUS_NO_MEMORY) {
    return std::unexpected(SvgRenderFailure{SvgRenderFailure::Kind::Memory, {}});
  }
  if (status != CAIRO_STATUS_SUCCESS) return std::unexpected(svg_failure("SVG has invalid dimensions"));

  // Pieces are drawn in svg_canvas's order; the first failure is returned as it is.
  for (const SvgTile& tile : canvas->tiles) {
    if (auto failure = render_tile(handle.get(), size, surface.get(), tile, canvas->image)) {
      return std::unexpected(*failure);
    }
  }
  return std::move(canvas->image);
}

}  // namespace quorvane
