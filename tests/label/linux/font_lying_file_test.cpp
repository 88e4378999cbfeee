#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "label/font_database.h"
#include "support/temp_dir.h"

// Damaged font files, scanned in a child process whose peak memory shows what they cost.
namespace quorvane {
namespace {

namespace fs = std::filesystem;
using testing::TempDir;

const fs::path kLiberation = "/usr/share/fonts/truetype/liberation2";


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
  fs::create_directories(dir.path() / "z");
  fs::copy_file(kLiberation / "LiberationSans-Bold.ttf", dir.path() / "z" / "bold.ttf");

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
