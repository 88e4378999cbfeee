// Logos aimed at librsvg: filters that run for hours, reference chains that overflow its stack,
// embedded images past the budget, text it must not draw.
#include "hostile_case.h"

namespace quorvane::testing {

namespace {

std::string filtered(std::uint32_t side, std::string_view primitive) {
  const std::string s = std::to_string(side);
  return svg_url(svg("width='" + s + "' height='" + s + "'",
                     "<filter id='f'>" + std::string(primitive) + "</filter><rect width='" + s +
                         "' height='" + s + "' filter='url(#f)'/>"));
}

// Each element refers to the one before it, a few thousand deep.
std::string reference_chain(std::string_view kind) {
  std::string body = "<mask id='m0'><rect width='10' height='10' fill='white'/></mask>";
  std::string uses = "<rect id='u0' width='1' height='1'/>";
  for (int i = 1; i <= 5000; ++i) {
    const std::string id = std::to_string(i);
    const std::string prev = std::to_string(i - 1);
    body += "<mask id='m" + id + "'><rect width='10' height='10' fill='white' mask='url(#m" + prev + ")'/></mask>";
    uses += "<use id='u" + id + "' xlink:href='#u" + prev + "'/>";
  }
  if (kind == "mask") return svg_url(svg("width='10' height='10'", body + "<rect width='10' height='10' mask='url(#m5000)'/>"));
  return svg_url(gzip(svg("width='10' height='10'", uses)));
}

std::string embedded(std::string_view media, std::string_view payload_base64, std::uint32_t side = 8) {
  const std::string s = std::to_string(side);
  return svg("width='" + s + "' height='" + s + "'",
             "<image width='" + s + "' height='" + s + "' preserveAspectRatio='none' xlink:href='data:" +
                 std::string(media) + ";base64," + std::string(payload_base64) + "'/>");
}

// A 4 x 4 black lossless WebP.
constexpr char kBlackWebp[] =
    "\x52\x49\x46\x46\x1a\x00\x00\x00\x57\x45\x42\x50\x56\x50\x38\x4c\x0e\x00\x00\x00\x2f\x03"
    "\xc0\x00\x00\x07\x10\x11\xfd\x0f\x44\x44\xff\x03";

}  // namespace

std::vector<HostileCase> library_cases() {
  return {
      {"turbulence with a billion octaves",
       [] { return filtered(1000, "<feTurbulence baseFrequency='0.01' numOctaves='1000000000'/>"); }, kTooSlow},
      // One of these primitives alone takes the library from 10 to 20 s of processor time, so a
      // chain of them never ends within the limit, on any machine.
      {"morphology with a huge radius",
       [] {
         std::string morphologies;
         for (int i = 0; i < 20; ++i) morphologies += "<feMorphology radius='100000'/>";
         return filtered(2000, morphologies);
       },
       kTooSlow},
      {"large blurs on a large canvas",
       [] {
         std::string blurs;
         for (int i = 0; i < 240; ++i) blurs += "<feGaussianBlur stdDeviation='10000000'/>";
         return filtered(3000, blurs);
       },
       kTooSlow},
      {"mask chain overflows the library's stack", [] { return reference_chain("mask"); },
       error_starting("SVG error: the SVG renderer stopped on signal ")},
      {"use chain", [] { return reference_chain("use"); }, error_starting("SVG error: ")},
      {"embedded 16000 x 16000 png",
       [] { return svg_url(gzip(embedded("image/png", base64(make_black_png(16000, 16000))))); }, kMemory},
      {"text inside an embedded svg",
       [] {
         return svg_url(embedded("image/svg+xml",
                                 base64(svg("width='60' height='30'",
                                            "<style>text { display: inline !important }</style>"
                                            "<text x='0' y='25' font-size='30'>F24</text>")),
                                 30));
       },
       picture(all_white)},
      {"embedded webp is drawn",
       [] { return svg_url(embedded("image/webp", base64(std::string_view(kBlackWebp, sizeof kBlackWebp - 1)))); },
       picture([](const GrayImage& g) { return g.width == 8 && at(g, 4, 4) == 0; })},
  };
}

}  // namespace quorvane::testing
