// Logos built to break the SVG library (crash it, exhaust its memory, keep it busy for hours)
// or to slip past the rules (text drawn, truncated data accepted): each must end in its error
// text or the right picture, with this process unharmed. The cases aimed at one library come
// from its build's folder.
#include <gtest/gtest.h>

#include <cctype>
#include <string>

#include "hostile_case.h"
#include "image_fixtures.h"
#include "label/logo.h"
#include "svg_renderer_fixture.h"
#include "support/logo_decoding.h"

namespace quorvane {
namespace {

using testing::at;
using testing::decode_logo;
using testing::error;
using testing::HostileCase;
using testing::kMemory;
using testing::kSvgNamespaces;
using testing::picture;
using testing::svg;
using testing::svg_url;

std::vector<HostileCase> every_case() {
  std::vector<HostileCase> cases = {
      {"gzip bomb of white space",
       [] {
         return svg_url(testing::gzip_repeating("<svg " + std::string(kSvgNamespaces) + " width='10' height='10'>",
                                                std::string(1 << 20, ' '), 600, "</svg>"));
       },
       kMemory},
      {"a million elements",
       [] {
         return svg_url(testing::gzip_repeating("<svg " + std::string(kSvgNamespaces) + " width='10' height='10'>",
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
       picture(testing::all_white)},
      {"truncated jpeg",
       [] {
         std::vector<std::uint8_t> jpeg = testing::make_gray_jpeg(64, 64, 0);
         // Cut inside the scan, after every header.
         jpeg.resize(jpeg.size() - 4);
         return "data:image/jpeg;base64," + testing::base64(jpeg);
       },
       error("image error: Format error decoding JPEG: Premature end of JPEG file")},
  };
  for (auto& c : testing::library_cases()) cases.push_back(std::move(c));
  return cases;
}

class HostileLogo : public ::testing::TestWithParam<HostileCase> {};

// A case about the time limit meets the program's own limits with a document that never
// finishes; every other case has room, so that its own bound ends it, however busy the machine.
const SvgRendererProcess& renderer_for(const HostileCase& c) {
  return c.expect.text == testing::kTooSlow.text ? testing::svg_renderer_with_program_limits()
                                                 : testing::svg_renderer();
}

TEST_P(HostileLogo, EndsInItsTextOrPicture) {
  const HostileCase& c = GetParam();
  const auto result = decode_logo(c.logo(), renderer_for(c));
  if (c.expect.picture) {
    ASSERT_TRUE(result) << result.error().text();
    EXPECT_TRUE(c.expect.picture(*result)) << result->width << " x " << result->height;
    return;
  }
  ASSERT_FALSE(result) << result->width << " x " << result->height;
  const std::string text = result.error().text();
  if (c.expect.prefix) {
    EXPECT_TRUE(text.starts_with(c.expect.text)) << text;
  } else {
    EXPECT_EQ(text, c.expect.text);
  }
}

INSTANTIATE_TEST_SUITE_P(Cases, HostileLogo, ::testing::ValuesIn(every_case()),
                         [](const auto& info) {
                           std::string name;
                           for (char ch : info.param.name) name += std::isalnum(static_cast<unsigned char>(ch)) ? ch : '_';
                           return name;
                         });

}  // namespace
}  // namespace quorvane
