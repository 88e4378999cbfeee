#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>

#include <filesystem>

#include "label/png_writer.h"
#include "label/render_label.h"
#include "support/temp_dir.h"

// Writes that fail part-way, as on a full disk, through the process's file size limit.
namespace quorvane {
namespace {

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
  EXPECT_EQ(rendered.error().text(), "image error: File too large (os error 27)");
  ASSERT_TRUE(std::filesystem::is_directory(labels));
  EXPECT_TRUE(std::filesystem::is_empty(labels));
}

}  // namespace
}  // namespace quorvane
