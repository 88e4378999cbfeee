#include "label/label_file.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>

#include <fstream>

#include "image_fixtures.h"
#include "label/png_writer.h"
#include "label/render_label.h"
#include "support/temp_dir.h"

namespace quorvane {
namespace {

void write_bytes(const std::filesystem::path& path, const std::vector<std::uint8_t>& bytes) {
  std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()),
                                              static_cast<std::streamsize>(bytes.size()));
}

// Lowers this process's file size limit for the scope: writes beyond it fail as they do on a full
// disk. The limit's signal is ignored, so that the write fails instead of ending the process.
class FileSizeLimit {
 public:
  explicit FileSizeLimit(rlim_t bytes) {
    EXPECT_EQ(getrlimit(RLIMIT_FSIZE, &old_), 0);
    old_handler_ = signal(SIGXFSZ, SIG_IGN);
    rlimit lowered = old_;
    lowered.rlim_cur = bytes;
    EXPECT_EQ(setrlimit(RLIMIT_FSIZE, &lowered), 0);
  }
  ~FileSizeLimit() {
    setrlimit(RLIMIT_FSIZE, &old_);
    signal(SIGXFSZ, old_handler_);
  }
  FileSizeLimit(const FileSizeLimit&) = delete;
  FileSizeLimit& operator=(const FileSizeLimit&) = delete;

 private:
  rlimit old_{};
  sighandler_t old_handler_ = SIG_DFL;
};

// Pixels that barely compress, so that the encoder writes more than its buffer holds.
GrayImage noise(std::uint32_t width, std::uint32_t height) {
  GrayImage image{width, height, std::vector<std::uint8_t>(std::size_t{width} * height)};
  std::uint32_t state = 12345;
  for (auto& pixel : image.pixels) {
    state = state * 1103515245U + 12345U;
    pixel = static_cast<std::uint8_t>(state >> 24);
  }
  return image;
}

TEST(LabelFile, AFailedWriteLeavesNoFile) {
  struct Row {
    const char* description;
    rlim_t limit;
    GrayImage image;
  };
  const Row rows[] = {
      {"not a byte fits: the closing flush fails", 0, GrayImage{1, 1, {0}}},
      {"the limit is reached while the rows are written", 2000, noise(400, 200)},
  };
  for (const Row& row : rows) {
    testing::TempDir dir;
    const auto path = dir.path() / "label.png";
    std::expected<void, std::string> written;
    {
      FileSizeLimit limit(row.limit);
      written = write_gray_png(path, row.image);
    }
    ASSERT_FALSE(written.has_value()) << row.description;
    EXPECT_EQ(written.error(), "File too large (os error 27)") << row.description;
    EXPECT_FALSE(std::filesystem::exists(path)) << row.description;
  }
}

TEST(LabelFile, AFailedRenderLeavesTheLabelsFolderEmpty) {
  testing::TempDir dir;
  const auto labels = dir.path() / "labels";
  std::expected<std::filesystem::path, LabelError> rendered;
  {
    FileSizeLimit limit(0);
    rendered = render_label("F24", AppSettings{}, labels);
  }
  ASSERT_FALSE(rendered.has_value());
  EXPECT_EQ(label_error_text(rendered.error()), "image error: File too large (os error 27)");
  ASSERT_TRUE(std::filesystem::is_directory(labels));
  EXPECT_TRUE(std::filesystem::is_empty(labels));
}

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

TEST(LabelFile, ColourPngBecomesLuma) {
  testing::TempDir dir;
  write_bytes(dir.path() / "c.png", testing::make_png(3, 1, 6, {255, 0, 0, 255, 0, 255, 0, 0, 0, 0, 255, 9}));
  const auto gray = read_png_file_gray(dir.path() / "c.png");
  ASSERT_TRUE(gray) << gray.error();
  EXPECT_EQ(gray->pixels, (std::vector<std::uint8_t>{53, 182, 18}));
}

TEST(LabelFile, FailuresCarryTheOsOrDecoderText) {
  testing::TempDir dir;
  write_bytes(dir.path() / "text.png", {'h', 'e', 'l', 'l', 'o'});
  EXPECT_EQ(read_png_file_gray(dir.path() / "missing.png").error(),
            "No such file or directory (os error 2)");
  EXPECT_EQ(read_png_file_rgba(dir.path()).error(), "Is a directory (os error 21)");
  EXPECT_TRUE(read_png_file_gray(dir.path() / "text.png").error().starts_with("Format error decoding PNG: "));
  EXPECT_EQ(write_gray_png(dir.path() / "no" / "x.png", GrayImage{1, 1, {0}}).error(),
            "No such file or directory (os error 2)");
}

}  // namespace
}  // namespace quorvane
