/*
 * Tests compute_label_layout and compute_calibration against tables of worked pixel values built
 * from paper size, dpi, optional logo size and calibration settings, plus extreme inputs that must
 * clamp instead of wrapping.
 */
#include "label/label_geometry.h"

#include <gtest/gtest.h>

#include <limits>
#include <optional>
#include <string>

namespace quorvane {
namespace {

TEST(LabelLayout, MatchesWorkedExamples) {
  struct Case {
    std::string name;
    float width_in, height_in;
    std::uint32_t dpi;
    std::optional<PixelSize> logo;
    PixelSize label;
    std::uint32_t margin;
    PixelSize box;
    PixelSize logo_size;
    std::uint32_t logo_x, logo_y;
    std::uint32_t text_left, text_top;
    PixelSize text;
    float first_size;
  };
  // Label pixels are inches times dpi, rounded; 1.5748031 x 203 = 319.7 gives 320. With a logo,
  // text_left = margin + box width (16 + 97 = 113), and the text width is the rest minus a margin
  // (406 - 113 - 16 = 277). A 400 x 200 logo fits 97 wide and 49 high, and logo_y = 16 + (171 -
  // 49) / 2 = 77. A half pixel is dropped: 16 + (80 - 73) / 2 gives 19. In every row first_size is
  // 0.82 of the text box height, for example 171 x 0.82 = 140.22.
  const Case cases[] = {
      {"2x1 203 no logo", 2, 1, 203, std::nullopt, {406, 203}, 16, {0, 0}, {0, 0}, 0, 0, 16, 16,
       {374, 171}, 140.22F},
      {"2x1 203 logo", 2, 1, 203, PixelSize{400, 200}, {406, 203}, 16, {97, 171}, {97, 49}, 16, 77,
       113, 16, {277, 171}, 140.22F},
      {"2x1 300 logo", 2, 1, 300, PixelSize{400, 200}, {600, 300}, 24, {144, 252}, {144, 72}, 24, 114,
       168, 24, {408, 252}, 206.64F},
      {"40x14mm no logo", 1.5748031F, 0.55118114F, 203, std::nullopt, {320, 112}, 16, {0, 0}, {0, 0},
       0, 0, 16, 16, {288, 80}, 65.6F},
      {"40x14mm square logo", 1.5748031F, 0.55118114F, 203, PixelSize{400, 400}, {320, 112}, 16,
       {73, 80}, {73, 73}, 16, 19, 89, 16, {215, 80}, 65.6F},
      // A small logo is enlarged until one side meets the box.
      {"small logo enlarged", 2, 1, 203, PixelSize{10, 40}, {406, 203}, 16, {97, 171}, {43, 171},
       43, 16, 113, 16, {277, 171}, 140.22F},
  };
  for (const auto& c : cases) {
    AppSettings settings;
    settings.paperWidthIn = c.width_in;
    settings.paperHeightIn = c.height_in;
    settings.dpi = c.dpi;
    const LabelLayout layout = compute_label_layout(settings, c.logo);
    SCOPED_TRACE(c.name);
    EXPECT_EQ(layout.label, c.label);
    EXPECT_EQ(layout.margin, c.margin);
    EXPECT_EQ(layout.logo_box, c.box);
    EXPECT_EQ(layout.logo, c.logo_size);
    EXPECT_EQ(layout.logo_x, c.logo_x);
    EXPECT_EQ(layout.logo_y, c.logo_y);
    EXPECT_EQ(layout.text_left, c.text_left);
    EXPECT_EQ(layout.text_top, c.text_top);
    EXPECT_EQ(layout.text_box, c.text);
    EXPECT_FLOAT_EQ(layout.first_text_size, c.first_size);
  }
}

TEST(LabelLayout, DegenerateSizesStopAtZeroInsteadOfWrapping) {
  AppSettings settings;
  settings.paperWidthIn = 0.1F;  // 20 px, less than both margins
  settings.paperHeightIn = 0.1F;
  // With both margins larger than the label, every box clamps to 0, while the logo still gets at
  // least 1 x 1.
  const LabelLayout layout = compute_label_layout(settings, PixelSize{5, 5});
  EXPECT_EQ(layout.logo_box, (PixelSize{0, 0}));
  EXPECT_EQ(layout.logo, (PixelSize{1, 1}));
  EXPECT_EQ(layout.text_box, (PixelSize{0, 0}));
}

TEST(Calibration, MatchesTable) {
  struct Case {
    float scale, offset_x_mm, offset_y_mm;
    PixelSize scaled;
    std::int64_t ox, oy, x, y;
  };
  // Scaled size is the label times scale, rounded: 406 x 0.95 = 385.7 gives 386. Offsets are mm at
  // 203 dpi: 1.5 mm gives 12. The position is (label - scaled) / 2 + offset, so (406 - 386) / 2 +
  // 12 = 22. For 101.5, (203 - 206) / 2 = -1.5 gives -1, rounding toward zero.
  const Case cases[] = {
      {100, 0, 0, {406, 203}, 0, 0, 0, 0},
      {95, 1.5F, -1.0F, {386, 193}, 12, -8, 22, -3},
      {105, -3, 3, {426, 213}, -24, 24, -34, 19},
      {101.5F, 0, 0, {412, 206}, 0, 0, -3, -1},
  };
  for (const auto& c : cases) {
    AppSettings settings;
    settings.scalePercent = c.scale;
    settings.offsetXMm = c.offset_x_mm;
    settings.offsetYMm = c.offset_y_mm;
    const Calibration calibration = compute_calibration(settings, {406, 203});
    SCOPED_TRACE(c.scale);
    EXPECT_EQ(calibration.scaled, c.scaled);
    EXPECT_EQ(calibration.offset_x, c.ox);
    EXPECT_EQ(calibration.offset_y, c.oy);
    EXPECT_EQ(calibration.x, c.x);
    EXPECT_EQ(calibration.y, c.y);
  }
}

TEST(Calibration, ExtremeValuesSaturate) {
  AppSettings settings;
  settings.scalePercent = 0;
  settings.offsetXMm = 1e30F;
  settings.offsetYMm = -1e30F;
  // A scale of 0 still gives a 1 x 1 scaled size. The offsets saturate at the int64 limits, and y
  // adds the centring (203 - 1) / 2 = 101 to the minimum.
  const Calibration calibration = compute_calibration(settings, {406, 203});
  EXPECT_EQ(calibration.scaled, (PixelSize{1, 1}));
  EXPECT_EQ(calibration.x, std::numeric_limits<std::int64_t>::max());
  EXPECT_EQ(calibration.y, std::numeric_limits<std::int64_t>::min() + 101);
}

}  // namespace
}  // namespace quorvane
