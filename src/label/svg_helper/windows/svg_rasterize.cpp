#include "label/svg_helper/svg_rasterize.h"

#include <math.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <algorithm>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "label/luma_over_white.h"
#include "label/svg_helper/svg_canvas.h"
#include "label/svg_helper/svg_text.h"
#include "label/svg_helper/windows/library_budget.h"

// nanosvg with our changes, in this file only, with every allocation on the library's budget.
#define malloc quorvane_budget_malloc
#define realloc quorvane_budget_realloc
#define free quorvane_budget_free
#define NSVG_EXPORT static
#define NANOSVG_ALL_COLOR_KEYWORDS
// This copy comes from SDL2_image, which marks its sort callback with SDL's calling convention.
#define SDLCALL
#define NANOSVG_IMPLEMENTATION
#include <nanosvg.h>
#define NANOSVGRAST_IMPLEMENTATION
#include <nanosvgrast.h>
#undef malloc
#undef realloc
#undef free
#undef SDLCALL

namespace quorvane {

namespace {

constexpr float kPixelsPerInch = 96.0f;

struct ImageDelete {
  void operator()(NSVGimage* image) const { nsvgDelete(image); }
};
struct RasterizerDelete {
  void operator()(NSVGrasterizer* rasterizer) const { nsvgDeleteRasterizer(rasterizer); }
};
struct ParserDelete {
  void operator()(NSVGparser* parser) const { nsvg__deleteParser(parser); }
};

SvgRenderFailure svg_failure(std::string text) { return {SvgRenderFailure::Kind::Svg, std::move(text)}; }

// The library reads any text and reports no fault; these are the faults this side can name.
const char kNoSvgRoot[] = "SVG data parsing failed cause the document has no svg root element";
const char kNulCharacter[] = "SVG data parsing failed cause the document holds a NUL character";

SvgUnit unit_of(const NSVGcoordinate& coordinate) {
  switch (coordinate.units) {
    case NSVG_UNITS_USER:
    case NSVG_UNITS_PX: return SvgUnit::Px;
    case NSVG_UNITS_PT: return SvgUnit::Pt;
    case NSVG_UNITS_PC: return SvgUnit::Pc;
    case NSVG_UNITS_MM: return SvgUnit::Mm;
    case NSVG_UNITS_CM: return SvgUnit::Cm;
    case NSVG_UNITS_IN: return SvgUnit::In;
    case NSVG_UNITS_EM: return SvgUnit::Em;
    case NSVG_UNITS_EX: return SvgUnit::Ex;
    default: return SvgUnit::Relative;
  }
}

// Four numbers apart by white space or commas, read as the library reads them.
std::optional<SvgViewBox> parse_viewbox(const char* text) {
  float values[4];
  for (float& value : values) {
    while (*text != '\0' && (nsvg__isspace(*text) || *text == ',')) ++text;
    if (*text == '\0') return std::nullopt;
    char number[64];
    text = nsvg__parseNumber(text, number, sizeof number);
    value = static_cast<float>(nsvg__atof(number));
  }
  // A viewBox without area has no aspect to give.
  if (!(values[2] > 0) || !(values[3] > 0)) return std::nullopt;
  return SvgViewBox{values[2], values[3]};
}

// The parse as the library makes it, but watching the first element: it must be the svg root,
// whose own width, height and viewBox give the document's size.
struct RootWatch {
  NSVGparser* parser = nullptr;
  bool seen_element = false;
  bool svg_root = false;
  std::optional<double> width;
  std::optional<double> height;
  std::optional<SvgViewBox> viewbox;
  SvgDocumentSize size;
  float view[4] = {};  // the root's view: x, y, width, height
};

void watch_root(RootWatch& watch, const char** attributes) {
  for (int i = 0; attributes[i] != nullptr; i += 2) {
    const char* name = attributes[i];
    const char* value = attributes[i + 1];
    const bool is_width = strcmp(name, "width") == 0;
    if (is_width || strcmp(name, "height") == 0) {
      const NSVGcoordinate length = nsvg__parseCoordinateRaw(value);
      (is_width ? watch.width : watch.height) = absolute_pixels(length.value, unit_of(length));
    } else if (strcmp(name, "viewBox") == 0) {
      watch.viewbox = parse_viewbox(value);
    }
  }
}

void on_start(void* context, const char* element, const char** attributes) {
  auto& watch = *static_cast<RootWatch*>(context);
  if (watch.seen_element) {
    nsvg__startElement(watch.parser, element, attributes);
    return;
  }
  watch.seen_element = true;
  // The library's reader keeps "/" in the name of an element without attributes.
  watch.svg_root = strcmp(element, "svg") == 0 || strcmp(element, "svg/") == 0;
  if (!watch.svg_root) return;
  watch_root(watch, attributes);
  // A width or height that is not absolute (a percentage) counts as missing.
  watch.size = svg_document_size(watch.width, watch.height, watch.viewbox);
  nsvg__startElement(watch.parser, element, attributes);
  // Without a viewBox, user units are pixels of the document's size, and percentages are of it.
  if (!watch.viewbox) {
    watch.parser->viewMinx = 0;
    watch.parser->viewMiny = 0;
    watch.parser->viewWidth = static_cast<float>(watch.size.width);
    watch.parser->viewHeight = static_cast<float>(watch.size.height);
  }
  const NSVGparser& parser = *watch.parser;
  watch.view[0] = parser.viewMinx;
  watch.view[1] = parser.viewMiny;
  watch.view[2] = parser.viewWidth;
  watch.view[3] = parser.viewHeight;
}

void on_end(void* context, const char* element) {
  nsvg__endElement(static_cast<RootWatch*>(context)->parser, element);
}

void on_content(void* context, const char* text) {
  nsvg__content(static_cast<RootWatch*>(context)->parser, text);
}

struct ParsedDocument {
  std::unique_ptr<NSVGimage, ImageDelete> image;
  SvgDocumentSize size;
};

// Parses `text` in place, after adding the terminator the library reads up to, at the
// document's own size.
std::expected<ParsedDocument, SvgRenderFailure> parse_document(std::vector<std::uint8_t>& text) {
  if (std::find(text.begin(), text.end(), 0) != text.end()) return std::unexpected(svg_failure(kNulCharacter));
  text.push_back(0);
  std::unique_ptr<NSVGparser, ParserDelete> parser(nsvg__createParser());
  parser->dpi = kPixelsPerInch;
  RootWatch watch;
  watch.parser = parser.get();
  nsvg__parseXML(reinterpret_cast<char*>(text.data()), on_start, on_end, on_content, &watch);
  if (!watch.svg_root) return std::unexpected(svg_failure(kNoSvgRoot));
  const SvgDocumentSize size = watch.size;
  // A nested svg left open must not take the root's view with it.
  parser->viewMinx = watch.view[0];
  parser->viewMiny = watch.view[1];
  parser->viewWidth = watch.view[2];
  parser->viewHeight = watch.view[3];
  // Gradients may be defined after the shapes that use them.
  nsvg__createGradients(parser.get());
  // The library maps the viewBox onto this size, by the document's preserveAspectRatio.
  parser->image->width = static_cast<float>(size.width);
  parser->image->height = static_cast<float>(size.height);
  nsvg__scaleToViewbox(parser.get(), "px");
  ParsedDocument parsed{std::unique_ptr<NSVGimage, ImageDelete>(parser->image), size};
  parser->image = nullptr;
  return parsed;
}

// Draws one piece of the canvas into `rgba` (the piece with its margin fills its top-left) and
// writes its inside into the gray image. The library's pixels are not premultiplied.
void render_tile(NSVGrasterizer* rasterizer, NSVGimage* image, std::vector<std::uint8_t>& rgba,
                 std::uint32_t stride, const SvgTile& tile, GrayImage& out) {
  const float shift_x = static_cast<float>(tile.margin) - static_cast<float>(tile.x);
  const float shift_y = static_cast<float>(tile.margin) - static_cast<float>(tile.y);
  nsvgRasterize(rasterizer, image, shift_x, shift_y, 1.0f, rgba.data(), static_cast<int>(tile.width + 2 * tile.margin),
                static_cast<int>(tile.height + 2 * tile.margin), static_cast<int>(stride));
  for (std::uint32_t row = 0; row < tile.height; ++row) {
    const std::uint8_t* src = &rgba[(std::size_t{row} + tile.margin) * stride + std::size_t{tile.margin} * 4];
    std::uint8_t* dst = &out.pixels[(std::size_t{tile.y} + row) * out.width + tile.x];
    for (std::uint32_t x = 0; x < tile.width; ++x, src += 4) dst[x] = luma_over_white(src[0], src[1], src[2], src[3]);
  }
}

}  // namespace

SvgRenderResult rasterize_svg(std::span<const std::uint8_t> data, const SvgTileLimits& tiles) {
  auto text = checked_svg_text(data);
  if (!text) return std::unexpected(text.error());
  auto document = parse_document(*text);
  if (!document) return std::unexpected(document.error());
  *text = {};
  auto canvas = svg_canvas(document->size, tiles);
  if (!canvas) return std::unexpected(canvas.error());

  const std::unique_ptr<NSVGrasterizer, RasterizerDelete> rasterizer(nsvgCreateRasterizer());
  const std::uint32_t stride = canvas->surface_width * 4;
  std::vector<std::uint8_t> rgba(std::size_t{stride} * canvas->surface_height);
  for (const SvgTile& tile : canvas->tiles) {
    render_tile(rasterizer.get(), document->image.get(), rgba, stride, tile, canvas->image);
  }
  return std::move(canvas->image);
}

}  // namespace quorvane
