/*
 * Tests that gray PNGs written by write_gray_png read back through the gray and RGBA readers, and
 * that failures carry the operating system's or decoder's text.
 */
#include "label/label_file.h"

#include <gtest/gtest.h>

#include <fstream>

#include "image_fixtures.h"
#include "label/png_writer.h"
#include "support/os_failures.h"
#include "support/temp_dir.h"

namespace quorvane {
namespace {

// Writes bytes as given, with no PNG framing, so that tests can plant arbitrary content.
void write_bytes(const std::filesystem::path& path, const std::vector<std::uint8_t>& bytes) {
  std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()),
                                              static_cast<std::streamsize>(bytes.size()));
}

// The RGBA reader expands each gray value v into v, v, v, 255.
TEST(LabelFile, WrittenGrayPngReadsBackUnchanged) {
  testing::TempDir dir;
  const GrayImage image{3, 2, {0, 1, 127, 128, 254, 255}};
  ASSERT_TRUE(write_gray_png(dir.path() / "l.png", image));
  const auto gray = read_png_file_gray(dir.path() / "l.png");
  ASSERT_TRUE(gray) << gray.error();
  EXPECT_EQ(*gray, image);
  const auto rgba = read_png_file_rgba(dir.path() / "l.png");
  ASSERT_TRUE(rgba);
  EXPECT_EQ(rgba->pixels, (std::vector<std::uint8_t>{0, 0, 0, 255, 1, 1, 1, 255, 127, 127, 127, 255,
                                                     128, 128, 128, 255, 254, 254, 254, 255, 255,
                                                     255, 255, 255}));
}

// The expected 53, 182 and 18 are the opaque luma of red, green and blue, although the second and
// third pixels have alpha 0 and 9. So this reader does not composite alpha over white.
TEST(LabelFile, ColourPngBecomesLuma) {
  testing::TempDir dir;
  write_bytes(dir.path() / "c.png", testing::make_png(3, 1, 6, {255, 0, 0, 255, 0, 255, 0, 0, 0, 0, 255, 9}));
  const auto gray = read_png_file_gray(dir.path() / "c.png");
  ASSERT_TRUE(gray) << gray.error();
  EXPECT_EQ(gray->pixels, (std::vector<std::uint8_t>{53, 182, 18}));
}

// Opening the temp folder itself as a file, and writing into a folder that does not exist, must
// report the same texts the support helpers give for these errors.
TEST(LabelFile, FailuresCarryTheOsOrDecoderText) {
  testing::TempDir dir;
  write_bytes(dir.path() / "text.png", {'h', 'e', 'l', 'l', 'o'});
  EXPECT_EQ(read_png_file_gray(dir.path() / "missing.png").error(), testing::missing_file_text());
  EXPECT_EQ(read_png_file_rgba(dir.path()).error(), testing::folder_opened_as_file_text());
  EXPECT_TRUE(read_png_file_gray(dir.path() / "text.png").error().starts_with("Format error decoding PNG: "));
  EXPECT_EQ(write_gray_png(dir.path() / "no" / "x.png", GrayImage{1, 1, {0}}).error(),
            testing::missing_folder_text());
}

}  // namespace
}  // namespace quorvane
