/*
 * Registers and unregisters the print helper as the browser's native messaging host. register_host
 * resolves the running executable and the manifest path under local app data, checks the extension
 * identities, and writes a JSON manifest listing their origins and the executable path. It then
 * points the browser's registry key at that file through the registry tool. unregister_host reads
 * the manifest back and deletes the key and the file only when the recorded path equals this
 * executable. Both take a RegistrationPlatform, so the executable lookup, key, tool and identity
 * list can be supplied from outside; the parameterless overloads build one from the real system.
 */
#include "registration/host_registration.h"

#include <optional>

#include "base/file_io.h"
#include "base/os_error.h"
#include "base/path_text.h"
#include "base/utf8_utf16.h"
#include "json/value.h"
#include "json/writer.h"
#include "platform/known_folders.h"
#include "platform/own_process.h"
#include "registration/build_settings.h"

namespace quorvane {
namespace {

constexpr std::string_view kLocalAppDataUnavailable = "Local app data unavailable";
constexpr std::string_view kInvalidIdentity = "Invalid extension identity in this build";
// Identities are exactly 32 characters: 32 copies of 'a' pass, while 31 letters or any 'q' fail.
constexpr std::size_t kIdentityLength = 32;

bool is_extension_identity(std::string_view piece) {
  if (piece.size() != kIdentityLength) return false;
  for (char c : piece) {
    // Only lowercase a through p are accepted; an uppercase letter, a digit or anything from 'q'
    // on rejects the whole piece.
    if (c < 'a' || c > 'p') return false;
  }
  return true;
}

// The whole file, or nothing when it cannot be read for any reason.
std::optional<std::string> read_file(const std::filesystem::path& path) {
  auto bytes = read_whole_file(path);
  if (!bytes) return std::nullopt;
  // Copies the bytes without decoding them, so callers check UTF-8 themselves, as unregister_host
  // does.
  return std::string(bytes->begin(), bytes->end());
}

// Wires the own-executable lookup, the Chrome key, the given tool and the compiled-in list; the
// struct holds `tool` by reference, so the result must not outlive it.
RegistrationPlatform system_platform(const platform::RegistryTool& tool) {
  return {platform::own_executable_path, kChromeHostKey, tool, built_extension_id_list()};
}

}  // namespace

std::expected<std::filesystem::path, std::string> manifest_path() {
  auto local = platform::local_app_data_variable();
  if (!local) return std::unexpected(std::string(kLocalAppDataUnavailable));
  // Only builds the path; the folder is created later by register_host.
  return *local / "Quorvane" / (std::string(kHostName) + ".json");
}

std::expected<std::vector<std::string>, std::string> parse_extension_ids(std::string_view list) {
  std::vector<std::string> ids;
  // Each pass takes the text up to the next comma, and the last piece is the rest, since substr(0,
  // npos) keeps everything. Trace: "A,B" with valid A and B yields [A, B]; an empty list or a
  // trailing comma produces an empty piece, which fails the length check and rejects the whole
  // list.
  for (;;) {
    const std::size_t comma = list.find(',');
    const std::string_view piece = list.substr(0, comma);
    // One bad piece discards the pieces already collected.
    if (!is_extension_identity(piece)) return std::unexpected(std::string(kInvalidIdentity));
    ids.emplace_back(piece);
    if (comma == std::string_view::npos) break;
    list.remove_prefix(comma + 1);
  }
  return ids;
}

std::expected<std::vector<std::string>, std::string> allowed_extension_ids() {
  return parse_extension_ids(built_extension_id_list());
}

std::vector<std::string> extension_origins(const std::vector<std::string>& ids) {
  std::vector<std::string> origins;
  origins.reserve(ids.size());
  // The trailing slash is part of each origin.
  for (const auto& id : ids) origins.push_back("chrome-extension://" + id + "/");
  return origins;
}

std::string spawn_error_text(int error_number) { return os_error_text(error_number); }

std::string host_manifest_text(const std::string& executable_path,
                               const std::vector<std::string>& origins) {
  json::Value::Array allowed;
  for (const auto& origin : origins) allowed.push_back(json::Value::string(origin));
  json::Value::Object manifest;
  manifest.emplace("allowed_origins", json::Value::array(std::move(allowed)));
  manifest.emplace("description", json::Value::string("Quorvane local print helper"));
  manifest.emplace("name", json::Value::string(std::string(kHostName)));
  manifest.emplace("path", json::Value::string(executable_path));
  manifest.emplace("type", json::Value::string("stdio"));
  return json::to_pretty(json::Value::object(std::move(manifest)));
}

std::expected<void, std::string> register_host(const RegistrationPlatform& platform) {
  auto executable = platform.executable_path();
  if (!executable) return std::unexpected(executable.error());
  auto manifest = manifest_path();
  if (!manifest) return std::unexpected(manifest.error());

  if (auto created = create_private_folders(manifest->parent_path(), 1); !created) {
    return std::unexpected(created.error());
  }

  if (!executable->is_absolute()) {
    return std::unexpected(std::string("Print helper path must be absolute"));
  }
  // The manifest is JSON text, so an executable path with no UTF-8 form is refused rather than
  // written lossily.
  const std::optional<std::string> executable_utf8 = path_utf8(*executable);
  if (!executable_utf8) {
    return std::unexpected(std::string("path contains invalid UTF-8 characters"));
  }
  const std::string& executable_text = *executable_utf8;
  // The list comes from the platform value, so a supplied list is held to the same rules as the
  // built one.
  auto ids = parse_extension_ids(platform.extension_id_list);
  if (!ids) return std::unexpected(ids.error());

  const std::string text = host_manifest_text(executable_text, extension_origins(*ids));
  // The browser reads it; it holds nothing private.
  if (auto written = write_whole_file(*manifest, text, FileReaders::Everyone); !written) {
    return std::unexpected(written.error());
  }

  // Reg-style arguments: /ve sets the key's default value, here to the manifest path as REG_SZ,
  // and /f overwrites any existing value. Unlike the executable path, the manifest path is
  // converted lossily.
  auto exit_code = platform.registry_tool.run(
      {"add", std::string(platform.registry_key), "/ve", "/t", "REG_SZ", "/d", path_utf8_lossy(*manifest), "/f"});
  // An error means the tool could not start, and its number becomes the OS error text; a tool that
  // ran but exited non-zero gets the fixed message instead.
  if (!exit_code) return std::unexpected(spawn_error_text(exit_code.error()));
  if (*exit_code != 0) {
    return std::unexpected(std::string("Unable to register the print helper with Chrome"));
  }
  return {};
}

std::expected<void, std::string> unregister_host(const RegistrationPlatform& platform) {
  auto manifest = manifest_path();
  if (!manifest) return std::unexpected(manifest.error());

  auto text = read_file(*manifest);
  // A missing, unreadable or non-UTF-8 manifest means there is nothing to remove, so the call
  // succeeds; only readable text that fails to parse as JSON is an error.
  if (!text || !is_valid_utf8(*text)) return {};
  auto value = json::parse_value(*text);
  if (!value) return std::unexpected(value.error().text());

  auto executable = platform.executable_path();
  if (!executable) return std::unexpected(executable.error());
  const std::optional<std::string> executable_text = path_utf8(*executable);
  // Removal requires an object whose "path" string equals this executable's UTF-8 path exactly. A
  // manifest naming another executable is left untouched, and so is every manifest when this path
  // has no UTF-8 form.
  const json::Value* path = value->is_object() ? value->find("path") : nullptr;
  if (path == nullptr || !path->is_string() || !executable_text ||
      path->as_string() != *executable_text) {
    return {};
  }

  // Whether the browser's entry was there to delete does not matter: the manifest goes anyway.
  (void)platform.registry_tool.run({"delete", std::string(platform.registry_key), "/f"});

  // The file goes after the registry key, and its removal result is the call's result.
  return remove_file(*manifest);
}

std::expected<void, std::string> register_host() {
  // `tool` lives until the call returns, which covers the platform's reference to it.
  const auto tool = platform::system_registry_tool();
  return register_host(system_platform(*tool));
}

std::expected<void, std::string> unregister_host() {
  const auto tool = platform::system_registry_tool();
  return unregister_host(system_platform(*tool));
}

}  // namespace quorvane
