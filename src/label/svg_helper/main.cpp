// The SVG renderer process: reads one SVG document on standard input and writes the gray logo,
// or why there is none, on standard output. The program that starts it bounds its time; this
// process bounds its own memory before it reads the document.
#include <cstdio>
#include <vector>

#include "label/raster_image.h"
#include "label/svg_helper/confine_renderer.h"
#include "label/svg_helper/svg_rasterize.h"
#include "label/svg_reply.h"

int main() {
  using namespace quorvane;
  if (!confine_renderer(kImageMemoryLimit)) return kRendererNotConfined;
  std::vector<std::uint8_t> document;
  std::uint8_t chunk[65536];
  std::size_t n = 0;
  while ((n = std::fread(chunk, 1, sizeof chunk, stdin)) > 0) document.insert(document.end(), chunk, chunk + n);
  if (std::ferror(stdin)) return 1;
  const SvgRenderResult result = rasterize_svg(document);
  document = {};
  if (!write_svg_reply(stdout, result) || std::fflush(stdout) != 0) return 1;
  return 0;
}
