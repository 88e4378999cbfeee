/*
 * Checks that system_font_folders lists a fonts folder under each absolute XDG_DATA_DIRS entry,
 * then under XDG_DATA_HOME, then ~/.fonts. When both variables are unset, the usual defaults are
 * used.
 */
#include "label/font_folders.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <vector>

#include "support/temp_dir.h"

namespace quorvane {
namespace {

namespace fs = std::filesystem;
using testing::EnvScope;

TEST(FontFolders, FollowXdgDataFoldersThenHome) {
  // The relative entry and the empty entry after the last colon produce no folder.
  EnvScope dirs("XDG_DATA_DIRS", "/a:relative:/b/:");
  EnvScope data_home("XDG_DATA_HOME", "/home/x/data");
  EnvScope home("HOME", "/home/x");
  EXPECT_EQ(system_font_folders(),
            (std::vector<fs::path>{"/a/fonts", "/b//fonts", "/home/x/data/fonts", "/home/x/.fonts"}));
  // Later scopes unset the variables, so defaults apply: two system share folders, and
  // ~/.local/share for the data home.
  EnvScope no_dirs("XDG_DATA_DIRS", nullptr);
  EnvScope no_data_home("XDG_DATA_HOME", nullptr);
  EXPECT_EQ(system_font_folders(),
            (std::vector<fs::path>{"/usr/local/share/fonts", "/usr/share/fonts",
                                   "/home/x/.local/share/fonts", "/home/x/.fonts"}));
}

}  // namespace
}  // namespace quorvane
