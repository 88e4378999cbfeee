/*
 * Checks that font_folders lists the system font folder from SYSTEMROOT first, then the local and
 * the roaming user font folders from USERPROFILE. With both variables unset, it falls back to the
 * single default system folder.
 */
#include "platform/known_folders.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <vector>

#include "support/temp_dir.h"

namespace quorvane::platform {
namespace {

namespace fs = std::filesystem;
using testing::EnvScope;

TEST(WindowsFontFolders, SystemFolderThenTheUserFolders) {
  EnvScope root("SYSTEMROOT", "D:\\Win");
  EnvScope profile("USERPROFILE", "D:\\Users\\x");
  EXPECT_EQ(font_folders(),
            (std::vector<fs::path>{"D:\\Win\\Fonts",
                                   "D:\\Users\\x\\AppData\\Local\\Microsoft\\Windows\\Fonts",
                                   "D:\\Users\\x\\AppData\\Roaming\\Microsoft\\Windows\\Fonts"}));
  EnvScope no_root("SYSTEMROOT", nullptr);
  EnvScope no_profile("USERPROFILE", nullptr);
  EXPECT_EQ(font_folders(), (std::vector<fs::path>{"C:\\Windows\\Fonts\\"}));
}

}  // namespace
}  // namespace quorvane::platform
