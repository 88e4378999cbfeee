/*
 * Checks how logos given as SVG data URLs are decoded by the SVG library of the Windows build.
 * decode sends each logo text through decode_logo with the shared renderer fixture, and the tests
 * compare either the error text or gray pixel values read with at. Text without an svg root, or
 * holding a NUL, fails with a fixed message, while a prolog, a comment and an empty root decode.
 * Class styles, named and hex colors and a linear gradient are drawn, and an embedded image is
 * left blank.
 */
#include <gtest/gtest.h>

#include <string>

#include "label/image_fixtures.h"
#include "label/logo.h"
#include "label/logo_fixtures.h"
#include "label/svg_renderer_fixture.h"
#include "support/logo_decoding.h"

// SVG logos: what nanosvg, the SVG library of the Windows build, reads and leaves out.
namespace quorvane {
namespace {

using testing::all_equal;
using testing::decode_logo;
using testing::text_of;

std::expected<GrayImage, LabelError> decode(std::string_view logo) {
  return decode_logo(logo, testing::svg_renderer());
}

std::uint8_t at(const GrayImage& image, std::uint32_t x, std::uint32_t y) {
  // Row-major index, y times width plus x, widened to size_t before the product so it cannot
  // overflow 32 bits; (15,10) in the 40-wide logo is pixel 415.
  return image.pixels[std::size_t{y} * image.width + x];
}

// The library reads any text; what it cannot take gives these fixed reasons.
TEST(DecodeLogo, SvgTheLibraryCannotReadGivesItsReason) {
  struct Case {
    std::string name;
    std::string logo;
  };
  const std::string no_root = "SVG error: SVG data parsing failed cause the document has no svg root element";
  const Case cases[] = {
      {"plain text", "data:image/svg+xml,hello"},
      {"empty document", "data:image/svg+xml,"},
      {"another root element", "data:image/svg+xml,<html><svg width='4' height='4'/></html>"},
  };
  for (const auto& c : cases) EXPECT_EQ(text_of(decode(c.logo)), no_root) << c.name;
  // %00 puts a NUL byte into the document after a valid root, and that alone makes it fail.
  EXPECT_EQ(text_of(decode("data:image/svg+xml,<svg xmlns='http://www.w3.org/2000/svg' width='4' "
                           "height='4'/>%00<rect width='4' height='4'/>")),
            "SVG error: SVG data parsing failed cause the document holds a NUL character");
  // A prolog, a comment and an empty root are no fault.
  const auto prolog = decode("data:image/svg+xml,<?xml version='1.0'?><!-- logo --><svg/>");
  ASSERT_TRUE(prolog) << text_of(prolog);
  // An empty root with no width comes out 100 pixels wide.
  EXPECT_EQ(prolog->width, 100u);
}

TEST(DecodeLogo, SvgShapesStylesAndGradientsAreDrawn) {
  // %25 and %23 are the percent-encoded % and # of the data URL.
  const auto logo = decode(
      "data:image/svg+xml,<svg xmlns='http://www.w3.org/2000/svg' width='40' height='20'>"
      "<style>.red { fill: rgb(255,0,0) }</style>"
      "<defs><linearGradient id='g' x1='0%25' x2='100%25'><stop offset='0' stop-color='white'/>"
      "<stop offset='1' stop-color='black'/></linearGradient></defs>"
      "<rect class='red' width='10' height='20'/>"
      "<circle cx='15' cy='10' r='4' fill='%230000ff'/>"
      "<rect x='20' width='20' height='20' fill='url(%23g)'/></svg>");
  ASSERT_TRUE(logo) << text_of(logo);
  EXPECT_EQ(at(*logo, 5, 10), 53);
  EXPECT_EQ(at(*logo, 15, 10), 18);
  // (15,2) lies 8 units above the circle's centre, outside its radius of 4 and between the two
  // rectangles, so it stays white.
  EXPECT_EQ(at(*logo, 15, 2), 255);
  // The gradient runs from white to black across x 20 to 40, so x 21 is near white and x 38 near
  // black.
  EXPECT_GT(at(*logo, 21, 10), 200);
  EXPECT_LT(at(*logo, 38, 10), 55);
}

TEST(DecodeLogo, SvgEmbeddedImagesAreNotDrawn) {
  const auto embedded = decode(testing::embedded_black_png_logo());
  ASSERT_TRUE(embedded) << text_of(embedded);
  // The embedded PNG is black, yet every pixel stays white.
  EXPECT_TRUE(all_equal(*embedded, 255));
}

}  // namespace
}  // namespace quorvane
