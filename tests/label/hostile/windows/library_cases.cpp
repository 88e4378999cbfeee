// Logos aimed at nanosvg: it has no filters, references or images to abuse, but it flattens every
// curve into points before drawing it and draws every shape over its whole area.
#include "hostile_case.h"

namespace quorvane::testing {

std::vector<HostileCase> library_cases() {
  return {
      {"huge looping curves exhaust the library's memory",
       [] {
         // Each curve flattens into about a thousand points at this size.
         return svg_url(gzip_repeating("<svg " + std::string(kSvgNamespaces) +
                                           " width='10' height='10'><path d='M0 0",
                                       " c1e4 1e4 -1e4 1e4 0 0", 60'000, "'/></svg>"));
       },
       kMemory},
      {"hundreds of thousands of shapes over a large canvas",
       [] {
         return svg_url(gzip_repeating("<svg " + std::string(kSvgNamespaces) + " width='4000' height='4000'>",
                                       "<rect width='4000' height='4000'/>", 200'000, "</svg>"));
       },
       kTooSlow},
      {"filters, masks and images are left out",
       [] {
         return svg_url(svg("width='20' height='10'",
                            "<filter id='f'><feMorphology radius='100000'/></filter>"
                            "<rect width='10' height='10' filter='url(#f)'/>"
                            "<image x='10' width='10' height='10' xlink:href='data:image/png;base64," +
                                base64(make_black_png(10, 10)) + "'/>"));
       },
       picture([](const GrayImage& g) { return at(g, 5, 5) == 0 && at(g, 15, 5) == 255; })},
  };
}

}  // namespace quorvane::testing
