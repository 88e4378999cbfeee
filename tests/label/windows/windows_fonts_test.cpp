/*
 * Checks where the Windows build looks for the bold sans-serif family that labels need. The
 * fixture gives each test its own system root and user profile through SYSTEMROOT and USERPROFILE.
 * A test copies the font file into one folder, renders a label and looks for dark pixels. Without
 * that family, whether the folders are empty, hold another family or the profile is unset,
 * render_label fails with FontUnavailable and writes no labels folder.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>

#include "label/label_file.h"
#include "label/render_label.h"
#include "support/temp_dir.h"

namespace quorvane {
namespace {

namespace fs = std::filesystem;
using testing::EnvScope;
using testing::TempDir;

// A system root and a user profile of the test's own, each with its font folder; the test font
// goes into one of them.
class WindowsFonts : public ::testing::Test {
 protected:
  TempDir root_;
  TempDir profile_;
  TempDir out_;
  // Members are built in declaration order, so the temporary folders exist before these scopes
  // point the variables at them, and the variables are restored before the folders go.
  EnvScope root_env_{"SYSTEMROOT", root_.path().string().c_str()};
  EnvScope profile_env_{"USERPROFILE", profile_.path().string().c_str()};

  void place(const fs::path& font, const fs::path& folder, const std::string& name) {
    fs::create_directories(folder);
    fs::copy_file(font, folder / name);
  }
  fs::path user_folder(const char* which) const {
    return profile_.path() / "AppData" / which / "Microsoft" / "Windows" / "Fonts";
  }
  fs::path labels() const { return out_.path() / "labels"; }
};

TEST_F(WindowsFonts, TheFamilyIsFoundInEveryFolder) {
  struct Case {
    const char* where;
    fs::path folder;
    const char* name;
  };
  const Case cases[] = {
      {"system", root_.path() / "Fonts", "arialbd.ttf"},
      {"system subfolder, upper case", root_.path() / "Fonts" / "more", "ARIALBD.TTF"},
      {"user local", user_folder("Local"), "arialbd.ttf"},
      {"user roaming", user_folder("Roaming") / "sub", "arialbd.ttf"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.where);
    // The subfolder case, with its upper-case name, expects the search to descend into subfolders
    // and ignore case.
    place(QUORVANE_TEST_ARIAL, c.folder, c.name);
    const auto path = render_label("F24", AppSettings{}, labels());
    ASSERT_TRUE(path) << path.error().text();
    const auto image = read_png_file_gray(*path);
    ASSERT_TRUE(image) << image.error();
    // Any pixel darker than 128 counts as ink.
    EXPECT_TRUE(std::ranges::any_of(image->pixels, [](std::uint8_t p) { return p < 128; }))
        << "the code left no ink";
    // Removing the copy after each case means the next case can find the font only in its own
    // folder.
    fs::remove(c.folder / c.name);
  }
}

TEST_F(WindowsFonts, WithoutTheFamilyTheFontIsUnavailable) {
  const auto expect_unavailable = [&] {
    const auto result = render_label("A1", AppSettings{}, labels());
    ASSERT_FALSE(result);
    EXPECT_EQ(result.error().kind(), LabelError::Kind::FontUnavailable);
    EXPECT_EQ(result.error().text(), "unable to load a system sans-serif font");
    EXPECT_FALSE(fs::exists(labels()));
  };
  {
    SCOPED_TRACE("empty folders");
    expect_unavailable();
  }
  {
    // Another bold sans-serif in every folder is no stand-in.
    SCOPED_TRACE("other family");
    place(QUORVANE_TEST_OTHER_SANS, root_.path() / "Fonts", "other.ttf");
    place(QUORVANE_TEST_OTHER_SANS, user_folder("Local"), "other.ttf");
    place(QUORVANE_TEST_OTHER_SANS, user_folder("Roaming"), "other.ttf");
    expect_unavailable();
  }
  {
    // The user folders are only read when the profile is known.
    SCOPED_TRACE("no profile");
    // The font sits in the user folder and the other family still lies everywhere, yet with
    // USERPROFILE removed nothing is found.
    place(QUORVANE_TEST_ARIAL, user_folder("Local"), "arialbd.ttf");
    EnvScope no_profile("USERPROFILE", nullptr);
    expect_unavailable();
  }
}

}  // namespace
}  // namespace quorvane
