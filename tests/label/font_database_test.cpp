#include "label/font_database.h"

#include <gtest/gtest.h>

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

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

namespace quorvane {
namespace {

void write_bytes(const fs::path& path, const std::vector<std::uint8_t>& bytes) {
  std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()),
                                              static_cast<std::streamsize>(bytes.size()));
}

// An sfnt header with one table record, padded to 44 bytes.
std::vector<std::uint8_t> lying_font(std::uint32_t version, std::uint16_t tables, std::uint32_t offset,
                                     std::uint32_t length) {
  std::vector<std::uint8_t> b;
  const auto put32 = [&](std::uint32_t v) {
    for (int s = 24; s >= 0; s -= 8) b.push_back(static_cast<std::uint8_t>(v >> s));
  };
  put32(version);
  b.push_back(static_cast<std::uint8_t>(tables >> 8));
  b.push_back(static_cast<std::uint8_t>(tables));
  b.insert(b.end(), 6, 0);
  b.insert(b.end(), {'n', 'a', 'm', 'e'});
  put32(0);
  put32(offset);
  put32(length);
  b.resize(44, 0);
  return b;
}

// Each damaged file is skipped at the cost of its real size: the scan in a child process stays
// far below the sizes the files claim, and the good face beside them is still found.
TEST(FontDatabase, FilesThatLieAboutTheirTablesAreSkippedCheaply) {
  TempDir dir;
  write_bytes(dir.path() / "name-3gib.ttf", lying_font(0x00010000, 1, 28, 0xC0000000));
  write_bytes(dir.path() / "name-past-end.ttf", lying_font(0x00010000, 1, 0xFFFFFF00, 64));
  write_bytes(dir.path() / "many-tables.ttf", lying_font(0x00010000, 0xFFFF, 0, 0));
  write_bytes(dir.path() / "collection.ttc", {'t', 't', 'c', 'f', 0, 1, 0, 0, 0, 0, 0x0F, 0xFF});
  write_bytes(dir.path() / "empty.otf", {});
  copy_font(kLiberation / "LiberationSans-Bold.ttf", dir.path() / "z" / "bold.ttf");

  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    FontDatabase database("Liberation Sans");
    const fs::path folders[] = {dir.path()};
    database.scan_folders(folders);
    const bool only_the_good_face =
        database.faces().size() == 1 && database.faces()[0].file.filename() == "bold.ttf";
    ::_exit(only_the_good_face ? 0 : 1);
  }
  int status = 0;
  rusage usage{};
  ASSERT_EQ(::wait4(child, &status, 0, &usage), child);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0);
  EXPECT_LT(usage.ru_maxrss, 400 * 1024) << "KiB";
}

}  // namespace
}  // namespace quorvane
