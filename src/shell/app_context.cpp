/*
 * Assembles the desktop application's context from fixed values and the embedded assets, then
 * checks that the page and the icon are usable.
 */
#include "shell/app_context.h"

namespace quorvane {

std::expected<AppContext, std::string> generate_app_context() {
  // The window numbers fill WindowConfig in order: width 760, height 720, centred and visible.
  AppContext context{
      .package_name = "quorvane",
      .window = {kMainWindowLabel, "index.html", "Quorvane Setup", 760, 720, true, true},
      .content_security_policy = kContentSecurityPolicy,
      .assets = embedded_assets(),
      .icon = application_icon(),
  };
  // Assets are looked up by path with a leading slash, here "/index.html".
  if (find_embedded_asset("/" + std::string(context.window.page)) == nullptr) {
    return std::unexpected("the embedded page has no " + std::string(context.window.page));
  }
  const AppIcon& icon = context.icon;
  // 32 × 32 pixels at four bytes each gives 4096 bytes.
  if (icon.width != 32 || icon.height != 32 || icon.rgba.size() != 32 * 32 * 4) {
    return std::unexpected(std::string("the application icon is not a 32 x 32 RGBA image"));
  }
  return context;
}

}  // namespace quorvane
