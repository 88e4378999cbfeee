#pragma once

#include <expected>
#include <filesystem>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/browser_registry.h"

namespace quorvane {

inline constexpr std::string_view kHostName = "com.quorvane.host";

// The browser's per-user key that names the host manifest.
inline constexpr std::string_view kChromeHostKey =
    "HKCU\\Software\\Google\\Chrome\\NativeMessagingHosts\\com.quorvane.host";

// What registration reaches outside the manifest folder.
struct RegistrationPlatform {
  // The full path of the running executable, or the system's error text.
  std::function<std::expected<std::filesystem::path, std::string>()> executable_path;
  // The registry key that the tool adds and deletes: the browser's own, kChromeHostKey.
  std::string_view registry_key;
  const platform::RegistryTool& registry_tool;
  // The allowed extension identities, separated by ",".
  std::string_view extension_id_list;
};

// Writes the host manifest and registers it with the browser, in full every time. Returns the
// failure's message; a failure after the manifest folder was made leaves it, and a failure of the
// registry tool leaves the new manifest.
[[nodiscard]] std::expected<void, std::string> register_host();
[[nodiscard]] std::expected<void, std::string> register_host(const RegistrationPlatform& platform);

// Removes the registration, but only when the manifest names this executable byte for byte;
// anything else (no manifest, an unreadable one, another path) is left alone and succeeds.
[[nodiscard]] std::expected<void, std::string> unregister_host();
[[nodiscard]] std::expected<void, std::string> unregister_host(const RegistrationPlatform& platform);

// <local app data>/Quorvane/com.quorvane.host.json, or "Local app data unavailable".
[[nodiscard]] std::expected<std::filesystem::path, std::string> manifest_path();

// The identities of this build, or "Invalid extension identity in this build".
[[nodiscard]] std::expected<std::vector<std::string>, std::string> allowed_extension_ids();

// Splits `list` at every "," (nothing trimmed, empty pieces kept); each piece must be 32 letters
// from "a" to "p".
[[nodiscard]] std::expected<std::vector<std::string>, std::string> parse_extension_ids(
    std::string_view list);

// "chrome-extension://{id}/" for each identity, in order.
[[nodiscard]] std::vector<std::string> extension_origins(const std::vector<std::string>& ids);

// The text of the error that kept the registry tool from starting.
[[nodiscard]] std::string spawn_error_text(int error_number);

// The manifest's bytes: keys in byte order, two-space pretty form, no final line feed.
[[nodiscard]] std::string host_manifest_text(const std::string& executable_path,
                                             const std::vector<std::string>& origins);

}  // namespace quorvane
