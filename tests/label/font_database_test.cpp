#include "label/font_database.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "label/font_folders.h"
#include "support/temp_dir.h"

namespace quorvane {
namespace {

namespace fs = std::filesystem;
using testing::EnvScope;
using testing::TempDir;

const fs::path kLiberation = "/usr/share/fonts/truetype/liberation2";
const fs::path kDejaVu = "/usr/share/fonts/truetype/dejavu";

void copy_font(const fs::path& from, const fs::path& to) {
  fs::create_directories(to.parent_path());
  fs::copy_file(from, to);
}

TEST(FontDatabase, PicksBoldUprightNormalWidthFromTheFamily) {
  FontDatabase database("Liberation Sans");
  const fs::path folders[] = {kLiberation};
  database.scan_folders(folders);
  const auto face = database.query_sans_serif(700, kStretchNormal, FontStyle::Normal);
  ASSERT_TRUE(face);
  EXPECT_EQ(database.faces()[*face].file.filename(), "LiberationSans-Bold.ttf");
  const auto italic = database.query("liberation SANS", 700, kStretchNormal, FontStyle::Italic);
  ASSERT_TRUE(italic);
  EXPECT_EQ(database.faces()[*italic].file.filename(), "LiberationSans-BoldItalic.ttf");
}

TEST(FontDatabase, FallsBackWithinTheFamilyByCssRules) {
  // Only Regular and Italic: weight 700 has no heavier face, so the nearest lighter one wins,
  // and upright beats italic before weight is looked at.
  TempDir dir;
  copy_font(kLiberation / "LiberationSans-Italic.ttf", dir.path() / "a" / "i.ttf");
  copy_font(kLiberation / "LiberationSans-Regular.ttf", dir.path() / "b" / "deep" / "r.TTF");
  FontDatabase database("Liberation Sans");
  const fs::path folders[] = {dir.path()};
  database.scan_folders(folders);
  const auto face = database.query_sans_serif(700, kStretchNormal, FontStyle::Normal);
  ASSERT_TRUE(face);
  EXPECT_EQ(database.faces()[*face].file.filename(), "r.TTF");
  EXPECT_EQ(database.faces()[*face].weight, 400);
}

TEST(FontDatabase, ReadsOnlyFilesWithFontExtensionsInOneCase) {
  TempDir dir;
  copy_font(kLiberation / "LiberationSans-Bold.ttf", dir.path() / "mixed.Ttf");
  copy_font(kLiberation / "LiberationSans-Bold.ttf", dir.path() / "other.woff");
  fs::create_directories(dir.path() / "broken");
  {
    std::ofstream(dir.path() / "broken" / "junk.otf", std::ios::binary) << "not a font";
  }
  FontDatabase database("Liberation Sans");
  const fs::path folders[] = {dir.path(), dir.path() / "missing"};
  database.scan_folders(folders);
  EXPECT_TRUE(database.faces().empty());
  EXPECT_FALSE(database.query_sans_serif(700, kStretchNormal, FontStyle::Normal));
}

TEST(FontDatabase, OtherSansSerifFamiliesAreNoSubstitute) {
  FontDatabase database("Liberation Sans");
  const fs::path folders[] = {kDejaVu};
  database.scan_folders(folders);
  EXPECT_FALSE(database.faces().empty());
  EXPECT_FALSE(database.query_sans_serif(700, kStretchNormal, FontStyle::Normal));
  EXPECT_TRUE(database.query("DejaVu Sans", 700, kStretchNormal, FontStyle::Normal));
}

TEST(LoadLabelFont, ReturnsTheWholeFileOrNothing) {
  TempDir dir;
  copy_font(kLiberation / "LiberationSans-Bold.ttf", dir.path() / "b.ttf");
  FontDatabase database("Liberation Sans");
  ASSERT_TRUE(database.add_font_file(dir.path() / "b.ttf"));
  const auto bytes = load_label_font(database, 0);
  ASSERT_TRUE(bytes);
  EXPECT_EQ(bytes->size(), fs::file_size(dir.path() / "b.ttf"));
  fs::remove(dir.path() / "b.ttf");
  EXPECT_FALSE(load_label_font(database, 0));
  EXPECT_FALSE(load_label_font(database, 1));
}

}  // namespace
}  // namespace quorvane
