/*
 * Tests FontDatabase: scanning folders for font files, reading family names from the 'name' table,
 * matching a family without regard to case and choosing by weight, stretch and style, plus
 * load_label_font reading a face's file. Most tests use fonts installed under fixed system paths;
 * others copy those fonts into a TempDir or write a minimal font by hand. The database is built
 * with a family name that query_sans_serif searches, while query takes the family as an argument.
 * Query results are indices into faces().
 */
#include "label/font_database.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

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
  // Family matching ignores case, so 'liberation SANS' finds the Liberation Sans faces.
  const auto italic = database.query("liberation SANS", 700, kStretchNormal, FontStyle::Italic);
  ASSERT_TRUE(italic);
  EXPECT_EQ(database.faces()[*italic].file.filename(), "LiberationSans-BoldItalic.ttf");
}

TEST(FontDatabase, FallsBackWithinTheFamilyByCssRules) {
  // Only Regular and Italic: weight 700 has no heavier face, so the nearest lighter one wins,
  // and upright beats italic before weight is looked at.
  TempDir dir;
  copy_font(kLiberation / "LiberationSans-Italic.ttf", dir.path() / "a" / "i.ttf");
  // The scan descends into nested subfolders and accepts an all-uppercase extension such as .TTF.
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
  // DejaVu faces are indexed, yet query_sans_serif does not fall back to them when the configured
  // family is absent.
  EXPECT_FALSE(database.query_sans_serif(700, kStretchNormal, FontStyle::Normal));
  EXPECT_TRUE(database.query("DejaVu Sans", 700, kStretchNormal, FontStyle::Normal));
}

// One name record: platform, encoding, name id and the bytes it holds.
struct NameRecord {
  std::uint16_t platform;
  std::uint16_t encoding;
  std::uint16_t name_id;
  std::string bytes;
};

// A font file of one face that holds only a 'name' table, which is all the index reads.
void write_named_font(const fs::path& path, const std::vector<NameRecord>& records) {
  // Layout: a 12-byte header (version 0x00010000, one table, three zero search fields), one
  // 16-byte table record for 'name' with a zero checksum, then the name table at offset 28. The
  // table holds format 0, the record count, the string storage offset 6 + 12 per record, the
  // 12-byte records, and then all strings back to back. For example, two records with 10 string
  // bytes give a table length of 6 + 24 + 10 = 40.
  std::string out;
  // Writes big-endian, as font tables store numbers; only the low 16 bits of v are kept.
  const auto put16 = [&](std::size_t v) {
    out += static_cast<char>(v >> 8 & 0xFF);
    out += static_cast<char>(v & 0xFF);
  };
  const auto put32 = [&](std::size_t v) {
    put16(v >> 16);
    put16(v & 0xFFFF);
  };
  constexpr std::size_t kTableOffset = 12 + 16;
  std::string strings;
  for (const NameRecord& r : records) strings += r.bytes;
  const std::size_t table_length = 6 + 12 * records.size() + strings.size();
  put32(0x00010000);
  put16(1);
  put16(0), put16(0), put16(0);
  out += "name";
  put32(0), put32(kTableOffset), put32(table_length);
  put16(0), put16(records.size()), put16(6 + 12 * records.size());
  std::size_t offset = 0;
  for (const NameRecord& r : records) {
    // The language id is written as zero, and each string offset counts from the start of the
    // string storage.
    put16(r.platform), put16(r.encoding), put16(0), put16(r.name_id), put16(r.bytes.size());
    put16(offset);
    offset += r.bytes.size();
  }
  out += strings;
  std::ofstream(path, std::ios::binary) << out;
}

// Each UTF-16 unit becomes two bytes, high byte first.
std::string utf16be(std::u16string_view units) {
  std::string out;
  for (char16_t u : units) {
    out += static_cast<char>(u >> 8);
    out += static_cast<char>(u & 0xFF);
  }
  return out;
}

TEST(FontDatabase, FamilyNamesAreReadAsTheirRecordsEncodeThem) {
  TempDir dir;
  // "Étiquette 🏷" with its emoji as a surrogate pair.
  const std::u16string label_name = {0xC9, 't', 'i', 'q', 'u', 'e', 't', 't', 'e', ' ',
                                     0xD83C, 0xDFF7};
  write_named_font(dir.path() / "named.ttf",
                   {
                       {3, 1, 1, utf16be(label_name)},
                       {0, 3, 16, utf16be(label_name)},  // the same name again counts once
                       {3, 1, 2, utf16be(u"Bold")},  // a style name, not a family
                       {1, 0, 1, "Mac Name"},
                       {1, 0, 16, "Caf\x8E"},  // Mac Roman beyond ASCII is skipped
                       {3, 1, 16, std::string("\0A\0", 3)},  // an odd length is skipped
                       {3, 10, 16, utf16be(std::u16string{'X', 0xD800})},  // unpaired: U+FFFD
                   });
  FontDatabase database("Liberation Sans");
  ASSERT_TRUE(database.add_font_file(dir.path() / "named.ttf"));
  ASSERT_EQ(database.faces().size(), 1U);
  // Records with name ids 1 and 16 supply families, in record order with repeats dropped, and they
  // come out as UTF-8, so the surrogate pair becomes one four-byte sequence.
  EXPECT_EQ(database.faces()[0].families,
            (std::vector<std::string>{"\xC3\x89tiquette \xF0\x9F\x8F\xB7", "Mac Name",
                                      "X\xEF\xBF\xBD"}));
  // Only the ASCII letters differ in case from the stored name, and the query still matches.
  EXPECT_TRUE(database.query("\xC3\x89TIQUETTE \xF0\x9F\x8F\xB7", 400, kStretchNormal,
                             FontStyle::Normal));
}

TEST(LoadLabelFont, ReturnsTheWholeFileOrNothing) {
  TempDir dir;
  copy_font(kLiberation / "LiberationSans-Bold.ttf", dir.path() / "b.ttf");
  FontDatabase database("Liberation Sans");
  ASSERT_TRUE(database.add_font_file(dir.path() / "b.ttf"));
  const auto bytes = load_label_font(database, 0);
  ASSERT_TRUE(bytes);
  EXPECT_EQ(bytes->size(), fs::file_size(dir.path() / "b.ttf"));
  // The file is read when load_label_font is called, so removing it afterwards makes the call
  // return nothing; index 1 is past the only face.
  fs::remove(dir.path() / "b.ttf");
  EXPECT_FALSE(load_label_font(database, 0));
  EXPECT_FALSE(load_label_font(database, 1));
}

}  // namespace
}  // namespace quorvane
