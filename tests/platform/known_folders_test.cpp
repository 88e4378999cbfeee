/*
 * Checks, row by row, how the app data folders and the font folders come from the environment.
 * Local data follows XDG_DATA_HOME and roaming data follows XDG_CONFIG_HOME, each falling back to
 * a folder under HOME; a relative or empty value counts as unset. Font folders are the fonts
 * subfolder of each absolute XDG_DATA_DIRS entry, then of the data home, then HOME/.fonts.
 */
#include "platform/known_folders.h"

#include <gtest/gtest.h>

#include <optional>
#include <vector>

#include "support/temp_dir.h"

namespace quorvane::platform {
namespace {

using testing::EnvScope;

// A null variable is unset for the row; an empty optional means no folder is expected.
struct Case {
  const char* description;
  const char* home;
  const char* data_home;
  const char* config_home;
  std::optional<std::filesystem::path> local;
  std::optional<std::filesystem::path> roaming;
};

TEST(KnownFolders, FollowTheXdgVariablesThenHome) {
  const Case cases[] = {
      {"home only", "/home/seller", nullptr, nullptr, "/home/seller/.local/share",
       "/home/seller/.config"},
      {"XDG variables win", "/home/seller", "/data", "/config", "/data", "/config"},
      {"relative XDG variables are ignored", "/home/seller", "data", "./config",
       "/home/seller/.local/share", "/home/seller/.config"},
      {"empty XDG variables are ignored", "/home/seller", "", "", "/home/seller/.local/share",
       "/home/seller/.config"},
      {"XDG variables need no home", nullptr, "/data", "/config", "/data", "/config"},
      {"no source", nullptr, nullptr, nullptr, std::nullopt, std::nullopt},
      {"relative home counts as none", "home/seller", nullptr, "/config", std::nullopt,
       "/config"},
      {"empty home counts as none", "", "/data", nullptr, "/data", std::nullopt},
  };
  // The scopes are rebuilt for each row and restore the variables when it ends, so rows do not
  // leak into one another.
  for (const Case& row : cases) {
    EnvScope home("HOME", row.home);
    EnvScope data_home("XDG_DATA_HOME", row.data_home);
    EnvScope config_home("XDG_CONFIG_HOME", row.config_home);
    EXPECT_EQ(local_app_data_folder(), row.local) << row.description;
    EXPECT_EQ(roaming_app_data_folder(), row.roaming) << row.description;
  }
}

TEST(FontFolders, FollowTheXdgDataFoldersThenTheUsersOwn) {
  using Folders = std::vector<std::filesystem::path>;
  struct FontCase {
    const char* description;
    const char* data_dirs;
    const char* data_home;
    const char* home;
    Folders folders;
  };
  // In the first row the relative entry and the empty one after the last colon are dropped, and
  // the trailing slash of /b/ still gives /b/fonts. An unset or empty list takes /usr/local/share
  // and /usr/share, but a list of only relative entries yields no system folder at all.
  const FontCase cases[] = {
      {"every source", "/a:relative:/b/:", "/home/x/data", "/home/x",
       {"/a/fonts", "/b/fonts", "/home/x/data/fonts", "/home/x/.fonts"}},
      {"defaults", nullptr, nullptr, "/home/x",
       {"/usr/local/share/fonts", "/usr/share/fonts", "/home/x/.local/share/fonts",
        "/home/x/.fonts"}},
      {"empty data folders take the default", "", nullptr, nullptr,
       {"/usr/local/share/fonts", "/usr/share/fonts"}},
      {"no absolute entry leaves none", "share::fonts", "/data", nullptr, {"/data/fonts"}},
      {"relative data home falls back to home", "/s", "data", "/home/x",
       {"/s/fonts", "/home/x/.local/share/fonts", "/home/x/.fonts"}},
      {"relative home counts as none", "/s", nullptr, "home/x", {"/s/fonts"}},
  };
  for (const FontCase& row : cases) {
    EnvScope data_dirs("XDG_DATA_DIRS", row.data_dirs);
    EnvScope data_home("XDG_DATA_HOME", row.data_home);
    EnvScope home("HOME", row.home);
    EXPECT_EQ(font_folders(), row.folders) << row.description;
  }
}

}  // namespace
}  // namespace quorvane::platform
