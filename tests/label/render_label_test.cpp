/*
 * Renders labels through render_label into a temporary folder, reads each PNG back as gray pixels
 * and checks where the ink falls. The checks cover text inside the margins, the logo where the
 * layout puts it, calibration offsets and scale, and clipping of over-long codes. They also cover
 * file naming, the error text of each failing step, and font lookup. The RenderLabel fixture fixes
 * the font search variables and an empty home before every test, and ink_bounds and at read the
 * results back. The font lookup test sets its own variables instead of using the fixture.
 */
#include "label/render_label.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>

#include "image_fixtures.h"
#include "label/label_file.h"
#include "label/text_layout.h"
#include "support/ordinary_user.h"
#include "support/temp_dir.h"

namespace quorvane {
namespace {

namespace fs = std::filesystem;
using testing::EnvScope;
using testing::TempDir;

// Points every font folder at the system's, so renders do not depend on the caller's HOME.
class RenderLabel : public ::testing::Test {
 protected:
  EnvScope dirs_{"XDG_DATA_DIRS", "/usr/share"};
  EnvScope data_home_{"XDG_DATA_HOME", nullptr};
  TempDir home_;
  // Declared after home_ because members are built in declaration order, and this one needs
  // home_'s path to exist already.
  EnvScope home_env_{"HOME", home_.path().c_str()};
  TempDir out_;

  GrayImage render(const AppSettings& settings, std::string_view code = "F24") {
    auto path = render_label(code, settings, out_.path() / "labels");
    EXPECT_TRUE(path) << (path ? "" : path.error().text());
    // On failure the empty image makes the test's own size and ink checks fail, instead of reading
    // a file that was never written.
    if (!path) return {};
    auto image = read_png_file_gray(*path);
    EXPECT_TRUE(image) << (image ? "" : image.error());
    return image ? *image : GrayImage{};
  }
};

struct Box {
  std::uint32_t x0, y0, x1, y1;  // inclusive-exclusive
  bool contains(std::uint32_t x, std::uint32_t y) const { return x >= x0 && x < x1 && y >= y0 && y < y1; }
};

// The bounding box of every non-white pixel.
Box ink_bounds(const GrayImage& image) {
  // Starts inverted, so an image with no ink comes back with x0 >= x1: an all-white 406 x 203
  // image gives {406, 203, 0, 0}.
  Box box{image.width, image.height, 0, 0};
  for (std::uint32_t y = 0; y < image.height; ++y) {
    for (std::uint32_t x = 0; x < image.width; ++x) {
      if (image.pixels[std::size_t{y} * image.width + x] != 255) {
        box.x0 = std::min(box.x0, x);
        box.y0 = std::min(box.y0, y);
        // The far edges are one past the last inked pixel, matching the box's exclusive ends.
        box.x1 = std::max(box.x1, x + 1);
        box.y1 = std::max(box.y1, y + 1);
      }
    }
  }
  return box;
}

std::uint8_t at(const GrayImage& image, std::uint32_t x, std::uint32_t y) {
  // Pixels are row-major; y is widened to size_t before the multiply, so tall labels index without
  // wrapping in 32 bits.
  return image.pixels[std::size_t{y} * image.width + x];
}

std::optional<std::vector<std::uint8_t>> load_label_font_file(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  // Returns nullopt when the file cannot be opened, so the caller's ASSERT reports a missing
  // system font.
  if (!in) return std::nullopt;
  return std::vector<std::uint8_t>((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

std::string black_logo(std::uint32_t w, std::uint32_t h) {
  // Every pixel is 0, one byte each, handed over as a base64 PNG data URL, so the logo's placement
  // shows as a solid black rectangle.
  return "data:image/png;base64," +
         testing::base64(testing::make_png(w, h, 0, std::vector<std::uint8_t>(std::size_t{w} * h, 0)));
}

TEST_F(RenderLabel, TextInkStaysInsideTheTextBoxAndIsCentred) {
  const GrayImage image = render(AppSettings{});
  // Default settings give a 406 x 203 label; the text box is that less a 16-pixel margin on each
  // side.
  ASSERT_EQ(image.width, 406u);
  ASSERT_EQ(image.height, 203u);
  const Box ink = ink_bounds(image);
  EXPECT_GE(ink.x0, 16u);
  EXPECT_GE(ink.y0, 16u);
  EXPECT_LE(ink.x1, 390u);
  EXPECT_LE(ink.y1, 187u);
  // Large, and roughly centred in the 374 x 171 box.
  EXPECT_GT(ink.y1 - ink.y0, 90u);
  // 203 and 101.5 are half the label's width and height.
  EXPECT_NEAR((ink.x0 + ink.x1) / 2.0, 203, 6);
  EXPECT_NEAR((ink.y0 + ink.y1) / 2.0, 101.5, 8);
  // At least one pixel is full black, so the text is not only anti-aliased gray.
  EXPECT_EQ(*std::min_element(image.pixels.begin(), image.pixels.end()), 0);
}

TEST_F(RenderLabel, LogoLandsWhereTheLayoutPutsIt) {
  AppSettings settings;
  settings.logoData = black_logo(400, 200);
  const GrayImage image = render(settings, "A1");
  // 97 x 49 at (16, 77); the text starts at x = 113.
  for (std::uint32_t y = 78; y < 125; ++y) {
    for (std::uint32_t x = 17; x < 112; ++x) ASSERT_EQ(at(image, x, y), 0) << x << "," << y;
  }
  for (std::uint32_t x = 0; x < 113; ++x) {
    // Rows 70 and 130 lie above and below the 49-pixel logo, across everything left of the text.
    EXPECT_EQ(at(image, x, 70), 255) << x;
    EXPECT_EQ(at(image, x, 130), 255) << x;
  }
  // Column 10 is inside the 16-pixel margin, so it stays white at every row.
  for (std::uint32_t y = 0; y < 203; ++y) EXPECT_EQ(at(image, 10, y), 255) << y;
}

TEST_F(RenderLabel, CalibrationScalesAndMovesTheContent) {
  AppSettings plain;
  plain.logoData = black_logo(400, 200);
  const GrayImage base = render(plain);
  const Box base_ink = ink_bounds(base);

  AppSettings shifted = plain;
  shifted.offsetXMm = 3;  // 24 px at 203 dpi
  shifted.offsetYMm = -1;  // -8 px
  const Box moved = ink_bounds(render(shifted));
  // Exact equality: 3 mm and -1 mm round to whole pixels at 203 dpi (23.98 to 24, -7.99 to -8),
  // and all the content moves by that amount.
  EXPECT_EQ(moved.x0, base_ink.x0 + 24);
  EXPECT_EQ(moved.y0, base_ink.y0 - 8);

  AppSettings smaller = plain;
  smaller.scalePercent = 95;  // 386 x 193 placed at (10, 5)
  const GrayImage small = render(smaller);
  const Box small_ink = ink_bounds(small);
  EXPECT_GE(small_ink.x0, 20u);  // the logo edge at 10 + 0.95 x 16, less filter ringing
  EXPECT_LE(small_ink.x1, 396u);
  // 95 % of 406 x 203 rounds to 386 x 193, centred at (10, 5), so rows 0 to 4 and 198 to 202 lie
  // outside the scaled content and must stay white.
  for (std::uint32_t x = 0; x < 406; ++x) {
    for (std::uint32_t y : {0u, 4u, 198u, 202u}) ASSERT_EQ(at(small, x, y), 255) << x << "," << y;
  }
}

TEST_F(RenderLabel, LongCodeIsDrawnClippedAtTheSmallestSize) {
  // 121 characters cannot fit the 374-pixel box even at the smallest size, so the text runs past
  // both margins to the label edges while staying under 20 pixels tall.
  const GrayImage image = render(AppSettings{}, "Z" + std::string(120, '8'));
  const Box ink = ink_bounds(image);
  EXPECT_EQ(ink.x0, 0u);
  EXPECT_EQ(ink.x1, 406u);
  EXPECT_LT(ink.y1 - ink.y0, 20u);
}

TEST_F(RenderLabel, EachRenderWritesANewFileInACreatedFolder) {
  const fs::path folder = out_.path() / "a" / "b" / "labels";
  const auto first = render_label("A1", AppSettings{}, folder);
  const auto second = render_label("A1", AppSettings{}, folder);
  // Both calls target a folder three levels deep that does not exist yet, so the first call must
  // create all of it.
  ASSERT_TRUE(first && second);
  // The same code rendered twice still gives two distinct files.
  EXPECT_NE(*first, *second);
  for (const auto& path : {*first, *second}) {
    EXPECT_EQ(path.parent_path(), folder);
    const std::string name = path.filename().string();
    EXPECT_TRUE(name.starts_with("label-") && name.ends_with(".png")) << name;
    // The name is "label-", then 36 characters, then ".png".
    EXPECT_EQ(name.size(), 6u + 36 + 4) << name;
  }
}

TEST_F(RenderLabel, FailuresComeInStepOrder) {
  AppSettings bad_logo;
  bad_logo.logoData = "not a data url";
  const fs::path blocked = out_.path() / "file";
  { std::FILE* f = std::fopen(blocked.c_str(), "wb"); std::fclose(f); }
  AppSettings huge;
  // A million inches per side is far beyond the image memory limit.
  huge.paperWidthIn = 1e6F;
  huge.paperHeightIn = 1e6F;
  AppSettings huge_scale;
  // 1e7 percent scales the default label by 100000 on each side.
  huge_scale.scalePercent = 1e7F;

  struct Case {
    std::string name;
    std::string code;
    AppSettings settings;
    fs::path folder;
    std::string text;
  };
  // The first case has two faults, a lowercase code and a bad logo, and its text shows the code is
  // checked first; each later case fails at a single step.
  const Case cases[] = {
      {"code before logo", "a1", bad_logo, out_.path(), "label code must be one uppercase letter followed by digits"},
      {"logo", "A1", bad_logo, out_.path(), "logo data is missing or invalid"},
      {"label too large", "A1", huge, out_.path(), "image error: Memory limit exceeded"},
      {"scaled label too large", "A1", huge_scale, out_.path(), "image error: Memory limit exceeded"},
      {"folder", "A1", AppSettings{}, blocked / "labels", "file system error: Not a directory (os error 20)"},
  };
  for (const auto& c : cases) {
    const auto result = render_label(c.code, c.settings, c.folder);
    ASSERT_FALSE(result) << c.name;
    EXPECT_EQ(result.error().text(), c.text) << c.name;
  }
}

// Root writes into read-only folders, so the render runs in a child that has given up root.
TEST_F(RenderLabel, UnwritableFileIsAnImageError) {
  const fs::path folder = out_.path() / "ro";
  fs::create_directories(folder);
  // Group and others may only pass through out_ and ro, so the child that gave up root can reach
  // ro but cannot write into it.
  fs::permissions(out_.path(), fs::perms::owner_all | fs::perms::group_exec | fs::perms::others_exec);
  fs::permissions(folder, fs::perms::owner_read | fs::perms::owner_exec | fs::perms::group_exec |
                              fs::perms::others_exec);
  const std::string text = testing::as_ordinary_user([&] {
    const auto result = render_label("A1", AppSettings{}, folder);
    // The text "rendered" marks an unexpected success, so the comparison below shows it.
    return result ? std::string("rendered") : result.error().text();
  });
  // The folder already exists, so the failure comes when the PNG is written and is reported as an
  // image error.
  EXPECT_EQ(text, "image error: Permission denied (os error 13)");
}

TEST(RenderLabelFonts, WithoutTheSansSerifFamilyTheFontIsUnavailable) {
  // Font folders that hold other sans-serif fonts, but no Liberation Sans.
  TempDir data;
  TempDir home;
  fs::create_directories(data.path() / "fonts" / "dejavu");
  // DejaVu Sans Bold is a sans-serif font, but not the family looked for.
  fs::copy_file("/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf",
                data.path() / "fonts" / "dejavu" / "DejaVuSans-Bold.ttf");
  fs::create_directories(home.path() / ".fonts");
  // Liberation Mono Bold, in ~/.fonts, is the wrong family despite the shared name.
  fs::copy_file("/usr/share/fonts/truetype/liberation2/LiberationMono-Bold.ttf",
                home.path() / ".fonts" / "LiberationMono-Bold.ttf");
  EnvScope dirs("XDG_DATA_DIRS", data.path().c_str());
  EnvScope data_home("XDG_DATA_HOME", nullptr);
  EnvScope home_env("HOME", home.path().c_str());
  const auto result = render_label("A1", AppSettings{}, home.path() / "labels");
  ASSERT_FALSE(result);
  EXPECT_EQ(result.error().text(), "unable to load a system sans-serif font");
  // The font is loaded before the output folder is made, so a font failure leaves no folder
  // behind.
  EXPECT_FALSE(fs::exists(home.path() / "labels"));

  // The same folders serve once the family is there, in a subfolder of the user's data home.
  fs::create_directories(home.path() / "share" / "fonts" / "x" / "y");
  // The file is copied under a different name and two folders deep, so lookup must search
  // subfolders and cannot go by file name.
  fs::copy_file("/usr/share/fonts/truetype/liberation2/LiberationSans-Bold.ttf",
                home.path() / "share" / "fonts" / "x" / "y" / "LIBSANSB.TTF");
  // Set only after the failed render, which therefore saw XDG_DATA_HOME unset.
  EnvScope data_home_set("XDG_DATA_HOME", (home.path() / "share").c_str());
  EXPECT_TRUE(render_label("A1", AppSettings{}, home.path() / "labels"));
}

// Damaged stored settings can ask for a size the rasteriser refuses. The code must still be on
// the label (at the largest size it takes), and a refused size is an error, never a blank line.
TEST_F(RenderLabel, SizesTheRasteriserRefusesAreNotABlankLabel) {
  AppSettings tall;
  // 2 x 270 in at 300 dpi is 600 x 81000 pixels, whose tall text box makes fitting the code ask
  // for a size the rasteriser refuses.
  tall.paperWidthIn = 2;
  tall.paperHeightIn = 270;
  tall.dpi = 300;
  const GrayImage label = render(tall, "F2");
  ASSERT_EQ(label.height, 81000u);
  const Box ink = ink_bounds(label);
  // Relies on ink_bounds' inverted empty result: with no ink, x0 would not be below x1.
  EXPECT_LT(ink.x0, ink.x1) << "no ink on the label";

  auto bytes = load_label_font_file("/usr/share/fonts/truetype/liberation2/LiberationSans-Bold.ttf");
  ASSERT_TRUE(bytes);
  auto font = GlyphFont::load(std::move(*bytes), 0);
  ASSERT_TRUE(font);
  // The font itself refuses 70000 with a non-empty reason and accepts 100, which is the limit the
  // tall label runs into.
  const auto refused = font->layout_line("F2", 70000.0F, TextBox{0, 0, 100, 100});
  ASSERT_FALSE(refused);
  EXPECT_FALSE(refused.error().empty());
  EXPECT_TRUE(font->layout_line("F2", 100.0F, TextBox{0, 0, 100, 100}));
}

}  // namespace
}  // namespace quorvane
