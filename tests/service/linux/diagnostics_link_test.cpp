#include <sys/stat.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "base/utc_clock.h"
#include "service/diagnostics.h"
#include "store/store.h"
#include "support/file_text.h"
#include "support/temp_dir.h"

namespace quorvane {
namespace {

namespace fs = std::filesystem;

// The export's name can be predicted to the second: a link planted at it is replaced by the
// export, and what it pointed to stays as it was.
TEST(DiagnosticsFile, APlantedLinkAtItsNameIsNotWrittenThrough) {
  testing::TempHome home;
  ASSERT_TRUE(open_store(home.store_location()).has_value());
  const fs::path target = home.home() / "precious";
  std::ofstream(target) << "precious";
  // Every name the export could take in the next few minutes.
  const std::int64_t now = utc_now().seconds;
  for (std::int64_t t = now - 1; t <= now + 300; ++t) {
    fs::create_symlink(target, home.data_dir() / ("diagnostics-" + format_file_stamp({t, 0}) + ".json"));
  }

  auto path = export_diagnostics(home.store_location());
  ASSERT_TRUE(path.has_value()) << path.error();
  EXPECT_FALSE(fs::is_symlink(*path));
  EXPECT_TRUE(testing::read_file_text(*path).starts_with("{\n  \"appVersion\": "));
  struct stat status {};
  ASSERT_EQ(::stat(path->c_str(), &status), 0);
  EXPECT_EQ(status.st_mode & 07777, 0600u) << "the export is the user's alone";
  EXPECT_EQ(testing::read_file_text(target), "precious");
}

}  // namespace
}  // namespace quorvane
