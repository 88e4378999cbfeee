#pragma once

#include <expected>
#include <span>
#include <string>
#include <string_view>

#include "shell/embedded_assets.h"

namespace quorvane {

// The one window, as the application declares it.
struct WindowConfig {
  std::string_view label;
  std::string_view page;
  std::string_view title;
  int width = 0;
  int height = 0;
  bool centred = false;
  bool visible = false;
};

inline constexpr std::string_view kContentSecurityPolicy =
    "default-src 'self'; img-src 'self' data:; style-src 'self' 'unsafe-inline'; script-src 'self'";
inline constexpr std::string_view kMainWindowLabel = "main";

// Everything the desktop application is built from: the name it goes by on the desktop, its
// window, the page's files with their security policy, and the icon.
struct AppContext {
  std::string_view package_name;
  WindowConfig window;
  std::string_view content_security_policy;
  std::span<const EmbeddedAsset> assets;
  AppIcon icon;
};

// The build's context; fails when the embedded page or the icon is missing from the build.
[[nodiscard]] std::expected<AppContext, std::string> generate_app_context();

}  // namespace quorvane
