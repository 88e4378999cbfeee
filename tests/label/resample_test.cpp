/*
 * Checks the gray-image helpers. Lanczos-3 resizing must copy exactly at the same size, keep flat
 * areas flat, clamp ringing and average when shrinking. Clockwise rotation must map pixels as its
 * test name says. copy_clipped must drop whatever falls outside the target on any side.
 */
#include "label/resample.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace quorvane {
namespace {

GrayImage filled(std::uint32_t w, std::uint32_t h, std::uint8_t v) {
  // Pixels are row-major, all set to v.
  return {w, h, std::vector<std::uint8_t>(std::size_t{w} * h, v)};
}

TEST(Lanczos, SameSizeIsAnExactCopy) {
  GrayImage image{3, 2, {0, 10, 20, 200, 255, 7}};
  EXPECT_EQ(resize_lanczos3(image, 3, 2), image);
}

TEST(Lanczos, FlatImagesStayFlatWhenShrunkOrEnlarged) {
  const GrayImage flat = filled(40, 20, 137);
  // Covers shrinking, enlarging by one column, going down to one pixel, and a tenfold increase in
  // height.
  for (auto [w, h] : {std::pair{10u, 5u}, {97u, 49u}, {41u, 20u}, {1u, 1u}, {40u, 200u}}) {
    const GrayImage out = resize_lanczos3(flat, w, h);
    ASSERT_EQ(out.width, w);
    ASSERT_EQ(out.height, h);
    EXPECT_TRUE(std::all_of(out.pixels.begin(), out.pixels.end(), [](auto p) { return p == 137; }))
        << w << "x" << h;
  }
}

TEST(Lanczos, RingingIsClampedAtBlackAndWhite) {
  // A hard black/white edge overshoots under Lanczos; results must clamp, not wrap around.
  GrayImage edge = filled(8, 1, 255);
  std::fill(edge.pixels.begin(), edge.pixels.begin() + 4, 0);
  // Enlarging 8 to 20 puts the edge near output 10; outputs 8 to 11 straddle it and are left
  // unchecked.
  const GrayImage out = resize_lanczos3(edge, 20, 1);
  for (std::uint32_t x = 0; x < 8; ++x) EXPECT_LE(out.pixels[x], 10) << x;
  for (std::uint32_t x = 12; x < 20; ++x) EXPECT_GE(out.pixels[x], 245) << x;
}

TEST(Lanczos, ShrinkingAveragesOverTheWidenedSupport) {
  // Alternating columns average to mid gray only if the filter spans several source pixels.
  GrayImage stripes = filled(64, 4, 0);
  for (std::uint32_t y = 0; y < 4; ++y) {
    for (std::uint32_t x = 1; x < 64; x += 2) stripes.pixels[y * 64 + x] = 255;
  }
  // Shrinking 64 to 8 can give mid gray only by averaging many columns; outputs 0 and 7 touch the
  // image edges and are skipped.
  const GrayImage out = resize_lanczos3(stripes, 8, 4);
  for (std::uint32_t x = 1; x < 7; ++x) EXPECT_NEAR(out.pixels[x], 128, 2) << x;
}

TEST(Rotate, ClockwiseMovesColumnXRowYToColumnHMinus1MinusYRowX) {
  // 3 wide, 2 high:  a b c / d e f  ->  2 wide, 3 high:  d a / e b / f c
  const GrayImage image{3, 2, {1, 2, 3, 4, 5, 6}};
  const GrayImage rotated = rotate90_clockwise(image);
  // A pixel at (x, y) lands at (h - 1 - y, x): a, at (0, 0), goes to (1, 0).
  EXPECT_EQ(rotated, (GrayImage{2, 3, {4, 1, 5, 2, 6, 3}}));
}

TEST(CopyClipped, DropsWhatFallsOutsideOnEverySide) {
  const GrayImage source{2, 2, {1, 2, 3, 4}};
  struct Case {
    std::int64_t x, y;
    std::vector<std::uint8_t> expected;
  };
  // The target is 3 x 3 and filled with 9. At (-1, -1) only source (1, 1) = 4 lands, and at (2, 2)
  // only source (0, 0) = 1. Offsets of 3 or -2, and the int64 extremes, leave the target
  // untouched.
  const Case cases[] = {
      {0, 0, {1, 2, 9, 3, 4, 9, 9, 9, 9}},
      {-1, -1, {4, 9, 9, 9, 9, 9, 9, 9, 9}},
      {2, 2, {9, 9, 9, 9, 9, 9, 9, 9, 1}},
      {3, 0, {9, 9, 9, 9, 9, 9, 9, 9, 9}},
      {-2, 0, {9, 9, 9, 9, 9, 9, 9, 9, 9}},
      {std::numeric_limits<std::int64_t>::max(), 0, {9, 9, 9, 9, 9, 9, 9, 9, 9}},
      {std::numeric_limits<std::int64_t>::min(), 0, {9, 9, 9, 9, 9, 9, 9, 9, 9}},
  };
  for (const auto& c : cases) {
    GrayImage target = filled(3, 3, 9);
    copy_clipped(source, target, c.x, c.y);
    EXPECT_EQ(target.pixels, c.expected) << c.x << "," << c.y;
  }
}

}  // namespace
}  // namespace quorvane
