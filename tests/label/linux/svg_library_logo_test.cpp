/*
 * Tests SVG logos decoded with the Linux SVG renderer fixture: XML errors report the parser's
 * cause and position, and images embedded as data URLs are drawn.
 */
#include <gtest/gtest.h>

#include <string>

#include "label/image_fixtures.h"
#include "label/logo.h"
#include "label/logo_fixtures.h"
#include "label/svg_renderer_fixture.h"
#include "support/logo_decoding.h"

// SVG logos: what librsvg, the SVG library of the Linux build, adds.
namespace quorvane {
namespace {

using testing::decode_logo;
using testing::text_of;

std::expected<GrayImage, LabelError> decode(std::string_view logo) {
  return decode_logo(logo, testing::svg_renderer());
}

TEST(DecodeLogo, BrokenSvgGivesTheXmlReadersFaultAndPosition) {
  const std::string broken_svg = text_of(decode("data:image/svg+xml,<svg><g></svg>"));
  EXPECT_TRUE(broken_svg.starts_with("SVG error: SVG data parsing failed cause ")) << broken_svg;
  // The position is line and column, as reported for the mismatched closing tag in this one-line
  // document.
  EXPECT_TRUE(broken_svg.ends_with(" at 1:15")) << broken_svg;
}

TEST(DecodeLogo, SvgDrawsImagesEmbeddedAsDataUrls) {
  const auto embedded = decode(testing::embedded_black_png_logo());
  ASSERT_TRUE(embedded) << text_of(embedded);
  // Index 4 * 8 + 4 is row 4, column 4 of the 8-pixel-wide result, inside the embedded black
  // image.
  EXPECT_EQ(embedded->pixels[4 * 8 + 4], 0);
}

}  // namespace
}  // namespace quorvane
