// Logos built to break the SVG library (crash it, exhaust its memory, keep it busy for hours)
// or to slip past the rules (text drawn, images missing, truncated data accepted): each must end
// in its error text or the right picture, within the time limit, with this process unharmed.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <functional>
#include <string>

#include "image_fixtures.h"
#include "label/logo.h"
#include "svg_renderer_fixture.h"

namespace quorvane {
namespace {

using testing::base64;

constexpr char kNs[] =
    "xmlns='http://www.w3.org/2000/svg' xmlns:xlink='http://www.w3.org/1999/xlink'";

std::string svg(std::string_view size, std::string_view body) {
  return "<svg " + std::string(kNs) + " " + std::string(size) + ">" + std::string(body) + "</svg>";
}

std::string svg_url(std::string_view document) { return "data:image/svg+xml;base64," + base64(document); }
std::string svg_url(const std::vector<std::uint8_t>& gzipped) {
  return "data:image/svg+xml;base64," + base64(gzipped);
}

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
  return svg_url(testing::gzip(svg("width='10' height='10'", uses)));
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

std::uint8_t at(const GrayImage& image, std::uint32_t x, std::uint32_t y) {
  return image.pixels[std::size_t{y} * image.width + x];
}

bool all_white(const GrayImage& image) {
  return std::all_of(image.pixels.begin(), image.pixels.end(), [](auto p) { return p == 255; });
}

struct Expect {
  std::string text;  // the error text, or its start when `prefix`
  bool prefix = false;
  std::function<bool(const GrayImage&)> picture;  // when a logo is expected
};

Expect error(std::string text) { return {std::move(text), false, {}}; }
Expect error_starting(std::string text) { return {std::move(text), true, {}}; }
Expect picture(std::function<bool(const GrayImage&)> check) { return {{}, false, std::move(check)}; }

struct HostileCase {
  std::string name;
  std::function<std::string()> logo;
  Expect expect;
};

std::ostream& operator<<(std::ostream& out, const HostileCase& c) { return out << c.name; }

const Expect kTooSlow = error("SVG error: SVG rendering took too long and was stopped");
const Expect kMemory = error("image error: Memory limit exceeded");

const HostileCase kCases[] = {
    {"turbulence with a billion octaves",
     [] { return filtered(1000, "<feTurbulence baseFrequency='0.01' numOctaves='1000000000'/>"); }, kTooSlow},
    {"morphology with a huge radius", [] { return filtered(2000, "<feMorphology radius='100000'/>"); }, kTooSlow},
    {"large blurs on a large canvas",
     [] {
       std::string blurs;
       for (int i = 0; i < 12; ++i) blurs += "<feGaussianBlur stdDeviation='10000000'/>";
       return filtered(3000, blurs);
     },
     kTooSlow},
    {"mask chain overflows the library's stack", [] { return reference_chain("mask"); },
     error_starting("SVG error: the SVG renderer stopped on signal ")},
    {"use chain", [] { return reference_chain("use"); }, error_starting("SVG error: ")},
    {"embedded 16000 x 16000 png",
     [] { return svg_url(testing::gzip(embedded("image/png", base64(testing::make_black_png(16000, 16000))))); },
     kMemory},
    {"gzip bomb of white space",
     [] {
       return svg_url(testing::gzip_repeating("<svg " + std::string(kNs) + " width='10' height='10'>",
                                              std::string(1 << 20, ' '), 600, "</svg>"));
     },
     kMemory},
    {"a million elements",
     [] {
       return svg_url(testing::gzip_repeating("<svg " + std::string(kNs) + " width='10' height='10'>",
                                              "<g/>", 1'000'000, "</svg>"));
     },
     error("SVG error: the maximum number of SVG elements has been reached")},
    {"canvas beyond the budget", [] { return svg_url(svg("width='20000' height='20000'", "")); },
     error("SVG error: SVG has invalid dimensions")},
    {"12000 x 10000 canvas",
     [] { return svg_url(svg("width='12000' height='10000'", "<rect width='6000' height='10000'/>")); },
     picture([](const GrayImage& g) {
        return g.width == 12000 && g.height == 10000 && at(g, 0, 0) == 0 && at(g, 5999, 9999) == 0 &&
               at(g, 6000, 0) == 255 && at(g, 11999, 9999) == 255;
      })},
    {"side over 32767 pixels",
     [] { return svg_url(svg("width='40000' height='100'", "<rect x='20000' width='20000' height='100'/>")); },
     picture([](const GrayImage& g) {
        return g.width == 40000 && g.height == 100 && at(g, 19999, 50) == 255 && at(g, 20000, 50) == 0 &&
               at(g, 39999, 99) == 0;
      })},
    {"text made visible with !important",
     [] {
       return svg_url(svg("width='60' height='30'",
                          "<style>text { display: inline !important }</style>"
                          "<text x='0' y='25' font-size='30' style='display:inline !important'>F24</text>"));
     },
     picture(all_white)},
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
    {"truncated jpeg",
     [] {
       std::vector<std::uint8_t> jpeg = testing::make_gray_jpeg(64, 64, 0);
       // Cut inside the scan, after every header.
       jpeg.resize(jpeg.size() - 4);
       return "data:image/jpeg;base64," + base64(jpeg);
     },
     error("image error: Format error decoding JPEG: Premature end of JPEG file")},
};

class HostileLogo : public ::testing::TestWithParam<HostileCase> {};

TEST_P(HostileLogo, EndsInItsTextOrPictureWithinTheTimeLimit) {
  const HostileCase& c = GetParam();
  const std::string logo = c.logo();
  const auto started = std::chrono::steady_clock::now();
  const auto result = decode_logo(logo, testing::svg_renderer());
  const auto took = std::chrono::steady_clock::now() - started;
  EXPECT_LT(took, std::chrono::seconds(10));
  if (c.expect.picture) {
    ASSERT_TRUE(result) << label_error_text(result.error());
    EXPECT_TRUE(c.expect.picture(*result)) << result->width << " x " << result->height;
    return;
  }
  ASSERT_FALSE(result) << result->width << " x " << result->height;
  const std::string text = label_error_text(result.error());
  if (c.expect.prefix) {
    EXPECT_TRUE(text.starts_with(c.expect.text)) << text;
  } else {
    EXPECT_EQ(text, c.expect.text);
  }
}

INSTANTIATE_TEST_SUITE_P(Cases, HostileLogo, ::testing::ValuesIn(kCases),
                         [](const auto& info) {
                           std::string name;
                           for (char ch : info.param.name) name += std::isalnum(static_cast<unsigned char>(ch)) ? ch : '_';
                           return name;
                         });

}  // namespace
}  // namespace quorvane
