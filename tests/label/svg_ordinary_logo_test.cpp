#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "label/image_fixtures.h"
#include "label/logo.h"
#include "label/logo_fixtures.h"
#include "label/luma_over_white.h"
#include "label/svg_renderer_fixture.h"
#include "support/logo_decoding.h"

// Logos as drawing programs export them. Every build's renderer must draw them as the SVG rules
// say; the Linux build's library follows the rules, so the same table holds on both.
namespace quorvane {
namespace {

using testing::base64;
using testing::decode_logo;
using testing::text_of;

std::string logo(std::string_view attributes, std::string_view body) {
  return "data:image/svg+xml;base64," +
         base64("<svg xmlns='http://www.w3.org/2000/svg' xmlns:xlink='http://www.w3.org/1999/xlink' " +
                std::string(attributes) + ">" + std::string(body) + "</svg>");
}

// The gray that a colour prints as over white.
std::uint8_t gray(std::uint32_t r, std::uint32_t g, std::uint32_t b, std::uint32_t a = 255) {
  return luma_over_white(r, g, b, a);
}

// A pixel and the gray it must have: far enough inside a shape that anti-aliasing plays no part;
// what is left between the libraries is how finely they step a gradient's colours.
struct Probe {
  std::uint32_t x, y;
  std::uint8_t gray;
};

constexpr int kTolerance = 3;
constexpr std::uint8_t kWhite = 255;
constexpr std::uint8_t kBlack = 0;

// A black-to-white ramp over the x range [from, from + length), sampled at the pixel's centre.
std::uint8_t ramp(std::uint32_t x, double from, double length) {
  return static_cast<std::uint8_t>(255.0 * (x + 0.5 - from) / length + 0.5);
}

// White at 30,30 darkening to black 20 pixels out, sampled at the pixel's centre.
std::uint8_t cone(std::uint32_t x, std::uint32_t y) {
  const double distance = std::hypot(x + 0.5 - 30, y + 0.5 - 30) / 20;
  return static_cast<std::uint8_t>(255.0 * (1 - std::min(distance, 1.0)) + 0.5);
}

const std::string kBlackToWhite = "<stop offset='0' stop-color='black'/><stop offset='1' stop-color='white'/>";

struct Case {
  std::string name;
  std::string logo;
  std::uint32_t width, height;
  std::vector<Probe> probes;
};

void expect_drawn(const Case& c) {
  const auto image = decode_logo(c.logo, testing::svg_renderer());
  ASSERT_TRUE(image) << c.name << ": " << text_of(image);
  ASSERT_EQ(image->width, c.width) << c.name;
  ASSERT_EQ(image->height, c.height) << c.name;
  for (const Probe& p : c.probes) {
    const int drawn = image->pixels[std::size_t{p.y} * image->width + p.x];
    EXPECT_NEAR(drawn, p.gray, kTolerance) << c.name << " at " << p.x << "," << p.y;
  }
}

TEST(OrdinarySvgLogo, GradientsAreDrawnInTheirUnitsWhereverTheyAreDefined) {
  // The ramp spans the rectangle from x 10 to 50, whatever the units say it in.
  const std::string rect = "<rect x='10' width='40' height='10' fill='url(#g)'/>";
  // The same at the top and at the bottom: the ramp runs along x only.
  const std::vector<Probe> ramp_probes = {{5, 5, kWhite},          {14, 1, ramp(14, 10, 40)}, {14, 8, ramp(14, 10, 40)},
                                          {29, 5, ramp(29, 10, 40)}, {45, 1, ramp(45, 10, 40)}, {45, 8, ramp(45, 10, 40)},
                                          {55, 5, kWhite}};
  const std::string size = "width='60' height='10'";
  const Case cases[] = {
      {"bounding-box units given as fractions",
       logo(size, "<defs><linearGradient id='g' x1='0' x2='1'>" + kBlackToWhite + "</linearGradient></defs>" + rect),
       60, 10, ramp_probes},
      {"bounding-box units by default",
       logo(size, "<defs><linearGradient id='g'>" + kBlackToWhite + "</linearGradient></defs>" + rect), 60, 10,
       ramp_probes},
      {"user space",
       logo(size, "<defs><linearGradient id='g' gradientUnits='userSpaceOnUse' x1='10' x2='50'>" + kBlackToWhite +
                      "</linearGradient></defs>" + rect),
       60, 10, ramp_probes},
      {"defined after the shape",
       logo(size, rect + "<defs><linearGradient id='g' x1='0' x2='1'>" + kBlackToWhite + "</linearGradient></defs>"),
       60, 10, ramp_probes},
      {"stops through href",
       logo(size, "<defs><linearGradient id='stops'>" + kBlackToWhite +
                      "</linearGradient><linearGradient id='g' href='#stops' gradientUnits='userSpaceOnUse' "
                      "x1='10' x2='50'/></defs>" + rect),
       60, 10, ramp_probes},
      {"stops through xlink:href, defined after",
       logo(size, "<defs><linearGradient id='g' xlink:href='#stops' x1='0' x2='1'/></defs>" + rect +
                      "<defs><linearGradient id='stops'>" + kBlackToWhite + "</linearGradient></defs>"),
       60, 10, ramp_probes},
      // Black up to 30, then the ramp to white at 50.
      {"attributes inherited along an href chain",
       logo(size, "<defs><linearGradient id='base' gradientUnits='userSpaceOnUse'>" + kBlackToWhite +
                      "</linearGradient><linearGradient id='middle' xlink:href='#base' x1='30' x2='50'/>"
                      "<linearGradient id='g' xlink:href='#middle'/></defs>" + rect),
       60, 10, {{14, 5, kBlack}, {28, 1, kBlack}, {35, 8, ramp(35, 30, 20)}, {45, 1, ramp(45, 30, 20)}}},
  };
  for (const auto& c : cases) expect_drawn(c);
}

TEST(OrdinarySvgLogo, RadialGradientsInBoundingBoxUnitsAreCentredOnTheShape) {
  // White at the centre of the 40 x 40 square at 10,10, black from its inscribed circle out.
  const std::string square = "<rect x='10' y='10' width='40' height='40' fill='url(#r)'/>";
  const std::string stops = "<stop offset='0' stop-color='white'/><stop offset='1' stop-color='black'/>";
  const std::vector<Probe> probes = {{5, 5, kWhite},         {12, 12, kBlack},         {30, 19, cone(30, 19)},
                                     {19, 30, cone(19, 30)}, {40, 36, cone(40, 36)}, {47, 47, kBlack}};
  const Case cases[] = {
      {"fractions", logo("width='60' height='60'", "<defs><radialGradient id='r' cx='0.5' cy='0.5' r='0.5'>" + stops +
                                                      "</radialGradient></defs>" + square),
       60, 60, probes},
      {"defaults, after the shape",
       logo("width='60' height='60'", square + "<radialGradient id='r'>" + stops + "</radialGradient>"), 60, 60,
       probes},
  };
  for (const auto& c : cases) expect_drawn(c);
}

TEST(OrdinarySvgLogo, TheViewBoxKeepsItsAspectAsPreserveAspectRatioSays) {
  const std::string circle = "<circle cx='5' cy='5' r='5'/>";
  const std::string square = "<rect width='10' height='10'/>";
  const std::string top_half = "<rect width='10' height='5'/>";
  const Case cases[] = {
      // A circle stays round: 20 pixels wide in the middle of the 60.
      {"default is xMidYMid meet", logo("width='60' height='20' viewBox='0 0 10 10'", circle), 60, 20,
       {{30, 10, kBlack}, {12, 10, kWhite}, {48, 10, kWhite}}},
      {"xMaxYMax meet, wide (control)", logo("width='60' height='20' viewBox='0 0 10 10' preserveAspectRatio='xMaxYMax meet'", square),
       60, 20, {{50, 10, kBlack}, {30, 10, kWhite}, {10, 10, kWhite}}},
      {"xMaxYMax meet, tall", logo("width='20' height='60' viewBox='0 0 10 10' preserveAspectRatio='xMaxYMax meet'", square),
       20, 60, {{10, 50, kBlack}, {10, 30, kWhite}, {10, 10, kWhite}}},
      {"xMinYMin, tall (control)", logo("width='20' height='60' viewBox='0 0 10 10' preserveAspectRatio='xMinYMin'", square),
       20, 60, {{10, 10, kBlack}, {10, 30, kWhite}, {10, 50, kWhite}}},
      // Scaled by 6 to cover the width; the view box's middle is the document's.
      {"xMinYMid slice", logo("width='60' height='20' viewBox='0 0 10 10' preserveAspectRatio='xMinYMid slice'", top_half),
       60, 20, {{30, 5, kBlack}, {5, 15, kWhite}}},
      {"none stretches (control)", logo("width='60' height='20' viewBox='0 0 10 10' preserveAspectRatio='none'", top_half),
       60, 20, {{5, 5, kBlack}, {55, 5, kBlack}, {30, 15, kWhite}}},
  };
  for (const auto& c : cases) expect_drawn(c);
}

TEST(OrdinarySvgLogo, ColoursPrintAsTheirOwnGray) {
  // One column of 10 pixels a colour, each probed in its middle.
  struct Colour {
    std::string fill;
    std::uint8_t gray;
  };
  const Colour colours[] = {
      {"fill='navy'", gray(0, 0, 128)},
      {"fill='darkred'", gray(139, 0, 0)},
      {"fill='DarkGreen'", gray(0, 100, 0)},
      {"fill='orange'", gray(255, 165, 0)},
      {"fill='rgba(0,0,0,0.25)'", gray(0, 0, 0, 64)},
      {"fill='rgba(255, 0, 0, 50%)'", gray(255, 0, 0, 128)},
      {"fill='hsl(120, 100%, 25%)'", gray(0, 128, 0)},
      {"fill='hsla(240,100%,50%,0.25)'", gray(0, 0, 255, 64)},
      {"fill='#000a'", gray(0, 0, 0, 170)},
      {"fill='#00000040'", gray(0, 0, 0, 64)},
      {"fill='currentColor' color='orange'", gray(255, 165, 0)},
      {"style='fill:rgb(0,0,255)' (control)", gray(0, 0, 255)},
  };
  std::string body = "<g color='darkred'><rect x='0' width='10' height='10' fill='currentColor'/></g>";
  std::vector<Probe> probes = {{5, 5, gray(139, 0, 0)}};
  std::uint32_t x = 10;
  for (const auto& colour : colours) {
    const std::string attributes = colour.fill.substr(0, colour.fill.find(" (control)"));
    body += "<rect x='" + std::to_string(x) + "' width='10' height='10' " + attributes + "/>";
    probes.push_back({x + 5, 5, colour.gray});
    x += 10;
  }
  expect_drawn({"colours", logo("width='" + std::to_string(x) + "' height='10'", body), x, 10, probes});
}

TEST(OrdinarySvgLogo, PercentagesAndNestedSvgElementsAreOfTheirViewport) {
  const Case cases[] = {
      {"percentages of the size", logo("width='40' height='20'", "<rect x='50%' width='25%' height='100%'/>"), 40, 20,
       {{25, 10, kBlack}, {15, 10, kWhite}, {35, 10, kWhite}}},
      // 50 % of the view box's width from its left edge, wherever that is.
      {"percentages of a view box with an origin",
       logo("width='40' height='20' viewBox='10 0 80 40'", "<rect x='50%' width='25%' height='100%'/>"), 40, 20,
       {{20, 10, kBlack}, {12, 10, kWhite}, {27, 10, kWhite}}},
      {"nested svg with its own view box",
       logo("width='60' height='20'", "<svg x='40' width='20' height='20' viewBox='0 0 1 1'><rect width='1' height='1'/></svg>"
                                      "<rect width='10' height='10'/>"),
       60, 20, {{50, 10, kBlack}, {5, 5, kBlack}, {30, 10, kWhite}, {5, 15, kWhite}}},
      {"percentages inside a nested svg",
       logo("width='60' height='20'", "<svg x='20' width='20' height='20'><rect width='50%' height='100%'/></svg>"), 60, 20,
       {{25, 10, kBlack}, {35, 10, kWhite}, {10, 10, kWhite}}},
  };
  for (const auto& c : cases) expect_drawn(c);
}

}  // namespace
}  // namespace quorvane
