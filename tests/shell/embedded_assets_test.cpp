/*
 * Checks the page files built into the program, the application icon and the app context. Each
 * embedded asset is looked up by exact path and carries a MIME type, compressed bytes and a size.
 * decompress_asset must give back the matching file from the UI source directory, and it must
 * refuse data that has been cut short or that comes with the wrong size. The icon and context
 * tests pin the fixed values the window is built from.
 */
#include "shell/embedded_assets.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>

#include "shell/app_context.h"

namespace quorvane {
namespace {

std::string ui_file(const std::string& name) {
  // Reads the source file whole in binary mode. A missing file gives an empty string, which then
  // fails the size and content checks.
  std::ifstream in(std::string(QUORVANE_UI_DIR) + "/" + name, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

TEST(EmbeddedAssets, EachPageFileIsStoredCompressedAndServedAsWritten) {
  struct Row {
    const char* path;
    const char* file;
    const char* mime_type;
  };
  const Row rows[] = {
      {"/index.html", "index.html", "text/html"},
      {"/app.js", "app.js", "text/javascript"},
      {"/styles.css", "styles.css", "text/css"},
  };
  // The table holds exactly these three files, so adding an asset without a row fails this count.
  ASSERT_EQ(embedded_assets().size(), std::size(rows));
  for (const auto& row : rows) {
    const EmbeddedAsset* asset = find_embedded_asset(row.path);
    ASSERT_NE(asset, nullptr) << row.path;
    EXPECT_EQ(asset->mime_type, row.mime_type);
    const std::string original = ui_file(row.file);
    // The stored bytes must be smaller than the file itself.
    EXPECT_LT(asset->compressed.size(), original.size()) << row.path;
    EXPECT_EQ(decompress_asset(*asset), original) << row.path;
  }
}

TEST(EmbeddedAssets, UnknownPathsAndDamagedDataAreRefused) {
  // Lookup is exact: no bare root, no path without its leading slash, no case folding and no
  // parent-directory steps.
  for (const char* path : {"/", "index.html", "/INDEX.HTML", "/../ui/index.html", "/missing.js"}) {
    EXPECT_EQ(find_embedded_asset(path), nullptr) << path;
  }
  const EmbeddedAsset& page = *find_embedded_asset("/index.html");
  // Keeps the declared size but halves the data; decompressing must fail with a message that names
  // the path.
  const EmbeddedAsset truncated{page.path, page.mime_type, page.compressed.first(page.compressed.size() / 2),
                                page.size};
  EXPECT_EQ(decompress_asset(truncated), std::unexpected(std::string("embedded file /index.html is damaged")));
  // Intact data with a declared size one byte too large is refused as well.
  const EmbeddedAsset wrong_size{page.path, page.mime_type, page.compressed, page.size + 1};
  EXPECT_FALSE(decompress_asset(wrong_size));
}

TEST(EmbeddedAssets, IconIsA32By32RgbaPictureThatIsNotEmpty) {
  const AppIcon icon = application_icon();
  EXPECT_EQ(icon.width, 32U);
  EXPECT_EQ(icon.height, 32U);
  // 32 × 32 pixels × 4 bytes = 4096.
  ASSERT_EQ(icon.rgba.size(), 4096U);
  int opaque = 0;
  // Starting at index 3, every fourth byte is alpha. More than 512 of the 1024 pixels, half of
  // them, must be fully opaque.
  for (std::size_t i = 3; i < icon.rgba.size(); i += 4) opaque += icon.rgba[i] == 255;
  EXPECT_GT(opaque, 512);
}

TEST(AppContext, HoldsTheNameTheWindowAndThePolicy) {
  auto context = generate_app_context();
  ASSERT_TRUE(context) << context.error();
  EXPECT_EQ(context->package_name, "quorvane");
  EXPECT_EQ(context->window.label, "main");
  EXPECT_EQ(context->window.page, "index.html");
  EXPECT_EQ(context->window.title, "Quorvane Setup");
  EXPECT_EQ(context->window.width, 760);
  EXPECT_EQ(context->window.height, 720);
  EXPECT_TRUE(context->window.centred);
  EXPECT_TRUE(context->window.visible);
  EXPECT_EQ(context->content_security_policy,
            "default-src 'self'; img-src 'self' data:; style-src 'self' 'unsafe-inline'; script-src 'self'");
}

}  // namespace
}  // namespace quorvane
