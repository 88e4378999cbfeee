/*
 * Decodes SVG data URLs through this build's renderer program and checks the results. The parser's
 * error texts come back as SVG errors. Images take the SVG's own size, with physical units at 96
 * dpi, a 100 x 100 default and viewBox scaling. Text and external images are not drawn, and a
 * half-transparent fill gives the same gray as a PNG with that alpha. decode sends every call to
 * the shared renderer from svg_renderer().
 */
#include <gtest/gtest.h>

#include <string>

#include "label/image_fixtures.h"
#include "label/logo.h"
#include "label/logo_fixtures.h"
#include "label/svg_renderer_fixture.h"
#include "support/logo_decoding.h"

// SVG logos through the renderer program of this build: what every build's SVG library does alike.
namespace quorvane {
namespace {

using testing::all_equal;
using testing::base64;
using testing::decode_logo;
using testing::make_png;
using testing::png_url;
using testing::text_of;

std::expected<GrayImage, LabelError> decode(std::string_view logo) {
  // Uses the renderer with generous time limits, so only the document decides the outcome.
  return decode_logo(logo, testing::svg_renderer());
}

TEST(DecodeLogo, UnusableSvgGivesTheParsersText) {
  struct Case {
    std::string name;
    std::string logo;
    std::string text;
  };
  // Each expected text is the parser's own message with "SVG error: " in front of it.
  const Case cases[] = {
      {"svg not utf-8", "data:image/svg+xml,%ff%fe<svg/>",
       "SVG error: provided data has not an UTF-8 encoding"},
      {"svg bad gzip", "data:image/svg+xml,%1f%8b%08%00garbage",
       "SVG error: provided data has a malformed GZip content"},
      {"svg zero size", "data:image/svg+xml,<svg xmlns='http://www.w3.org/2000/svg' width='0' height='5'/>",
       "SVG error: SVG has an invalid size"},
      {"svg too wide", "data:image/svg+xml,<svg xmlns='http://www.w3.org/2000/svg' width='600000000' height='1'/>",
       "SVG error: SVG has invalid dimensions"},
      {"svg too large to allocate",
       "data:image/svg+xml,<svg xmlns='http://www.w3.org/2000/svg' width='30000' height='30000'/>",
       "SVG error: SVG has invalid dimensions"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(text_of(decode(c.logo)), c.text) << c.name;
  }
}

TEST(DecodeLogo, SvgIsRenderedAtItsOwnSize) {
  const std::string square =
      "<svg xmlns='http://www.w3.org/2000/svg' width='4' height='2'><rect width='4' height='2'/></svg>";
  struct Case {
    std::string name;
    std::string logo;
    std::uint32_t width, height;
  };
  // 0.5 in is 48 px, and 1 cm is 37.8, which rounds to 38. An unsized SVG takes 100 x 100, and a
  // width of 60 with a 30 x 10 viewBox gives a height of 20. A 0.4 x 0.4 SVG is kept at one pixel.
  const Case cases[] = {
      {"percent-encoded", "data:image/svg+xml," + square, 4, 2},
      {"with charset parameter", "data:image/svg+xml;charset=utf-8," + square, 4, 2},
      {"base64", "data:image/svg+xml;base64," + base64(square), 4, 2},
      {"gzip", "data:image/svg+xml;base64," + base64(testing::gzip(square)), 4, 2},
      {"physical units at 96 dpi",
       "data:image/svg+xml,<svg xmlns='http://www.w3.org/2000/svg' width='0.5in' height='1cm'/>", 48, 38},
      {"unsized", "data:image/svg+xml,<svg xmlns='http://www.w3.org/2000/svg'/>", 100, 100},
      {"viewBox only", "data:image/svg+xml,<svg xmlns='http://www.w3.org/2000/svg' viewBox='0 0 30 10'/>", 30, 10},
      {"width and viewBox", "data:image/svg+xml,<svg xmlns='http://www.w3.org/2000/svg' width='60' viewBox='0 0 30 10'/>", 60, 20},
      {"tiny", "data:image/svg+xml,<svg xmlns='http://www.w3.org/2000/svg' width='0.4' height='0.4'><rect width='1' height='1'/></svg>", 1, 1},
  };
  for (const auto& c : cases) {
    const auto logo = decode(c.logo);
    ASSERT_TRUE(logo) << c.name << ": " << text_of(logo);
    EXPECT_EQ(logo->width, c.width) << c.name;
    EXPECT_EQ(logo->height, c.height) << c.name;
  }
  const auto black = decode("data:image/svg+xml," + square);
  ASSERT_TRUE(black) << text_of(black);
  // The rect fills the whole 4 x 2 image, so every pixel is black.
  EXPECT_TRUE(all_equal(*black, 0));
  // The viewBox is scaled onto the size: its left half is the logo's left half.
  const auto scaled = decode(
      "data:image/svg+xml,<svg xmlns='http://www.w3.org/2000/svg' width='60' viewBox='0 0 30 10'>"
      "<rect width='15' height='10'/></svg>");
  ASSERT_TRUE(scaled) << text_of(scaled);
  // In row 10 of the 60 x 20 image, the 15-unit rect doubles to 30 pixels: black at column 29,
  // white from column 30.
  EXPECT_EQ(scaled->pixels[10 * 60 + 29], 0);
  EXPECT_EQ(scaled->pixels[10 * 60 + 30], 255);
}

TEST(DecodeLogo, SvgTextIsNotDrawnAndOutsideFilesAreNotRead) {
  const auto text_only = decode(
      "data:image/svg+xml,<svg xmlns='http://www.w3.org/2000/svg' width='60' height='30'>"
      "<text x='0' y='25' font-size='30' style='display:inline'>F24<tspan>X</tspan></text></svg>");
  ASSERT_TRUE(text_only) << text_of(text_only);
  EXPECT_EQ(text_only->width, 60u);
  // The text would cover much of the image, so an all-white result shows it was skipped.
  EXPECT_TRUE(all_equal(*text_only, 255));

  const auto outside = decode(
      "data:image/svg+xml,<svg xmlns='http://www.w3.org/2000/svg' "
      "xmlns:xlink='http://www.w3.org/1999/xlink' width='8' height='8'>"
      "<image width='8' height='8' xlink:href='file:///usr/share/pixmaps/debian-logo.png'/></svg>");
  ASSERT_TRUE(outside) << text_of(outside);
  // The href names a local file, and an all-white result shows it was not loaded.
  EXPECT_TRUE(all_equal(*outside, 255));

}

TEST(DecodeLogo, HalfTransparentSvgMatchesTheSamePng) {
  // The renderer premultiplies; without undoing that, a half-transparent gray darkens.
  const auto svg = decode(
      "data:image/svg+xml,<svg xmlns='http://www.w3.org/2000/svg' width='2' height='2'>"
      "<rect width='2' height='2' fill='rgb(200,200,200)' fill-opacity='0.5'/></svg>");
  ASSERT_TRUE(svg) << text_of(svg);
  // A 1 x 1 RGBA PNG of the same gray at alpha 128, the nearest byte to 0.5.
  const auto png = decode(png_url(make_png(1, 1, 6, {200, 200, 200, 128})));
  ASSERT_TRUE(png);
  // Allows one step for the two paths' rounding.
  for (auto p : svg->pixels) EXPECT_NEAR(p, png->pixels[0], 1);
}

}  // namespace
}  // namespace quorvane
