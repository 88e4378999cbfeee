#include "platform/browser_registry.h"

#include <array>
#include <filesystem>
#include <optional>
#include <string_view>
#include <system_error>

#include "platform/known_folders.h"

namespace quorvane::platform {
namespace {

constexpr std::string_view kHostsKey = "HKCU\\Software\\Google\\Chrome\\NativeMessagingHosts\\";
constexpr int kSuccess = 0;
constexpr int kFailure = 1;

// Chrome and Chromium each read their own per-user host folder under the roaming folder.
constexpr std::array<std::string_view, 2> kBrowserFolders = {"google-chrome", "chromium"};

// The host name of a key, or nothing when the key is not a host key or the name could leave the
// host folder.
std::optional<std::string> host_name_of(std::string_view key) {
  if (!key.starts_with(kHostsKey)) return std::nullopt;
  std::string_view name = key.substr(kHostsKey.size());
  if (name.empty() || name == "." || name == ".." ||
      name.find_first_of("/\\") != std::string_view::npos || name.find('\0') != std::string_view::npos) {
    return std::nullopt;
  }
  return std::string(name);
}

std::optional<std::vector<std::filesystem::path>> link_paths(const std::string& host_name) {
  auto roaming = roaming_app_data_folder();
  if (!roaming) return std::nullopt;
  std::vector<std::filesystem::path> links;
  for (std::string_view browser : kBrowserFolders) {
    links.push_back(*roaming / browser / "NativeMessagingHosts" / (host_name + ".json"));
  }
  return links;
}

int add(const std::string& host_name, const std::filesystem::path& manifest) {
  auto links = link_paths(host_name);
  if (!links) return kFailure;
  for (const auto& link : *links) {
    std::error_code error;
    std::filesystem::create_directories(link.parent_path(), error);
    if (error) return kFailure;
    // A dangling link counts as present: it is replaced too.
    if (std::filesystem::exists(std::filesystem::symlink_status(link, error))) {
      std::filesystem::remove(link, error);
      if (error) return kFailure;
    }
    std::filesystem::create_symlink(manifest, link, error);
    if (error) return kFailure;
  }
  return kSuccess;
}

// Like the registry tool, deleting a value that does not exist is a failure.
int remove(const std::string& host_name) {
  auto links = link_paths(host_name);
  if (!links) return kFailure;
  bool removed_any = false;
  bool failed = false;
  for (const auto& link : *links) {
    std::error_code error;
    const bool removed = std::filesystem::remove(link, error);
    failed = failed || static_cast<bool>(error);
    removed_any = removed_any || removed;
  }
  return removed_any && !failed ? kSuccess : kFailure;
}

class LinuxRegistryTool final : public RegistryTool {
 public:
  std::expected<int, int> run(const std::vector<std::string>& arguments) const override {
    const std::size_t count = arguments.size();
    if (count == 8 && arguments[0] == "add" && arguments[2] == "/ve" && arguments[3] == "/t" &&
        arguments[4] == "REG_SZ" && arguments[5] == "/d" && arguments[7] == "/f") {
      auto name = host_name_of(arguments[1]);
      const std::filesystem::path manifest(arguments[6]);
      if (!name || !manifest.is_absolute()) return kFailure;
      return add(*name, manifest);
    }
    if (count == 3 && arguments[0] == "delete" && arguments[2] == "/f") {
      auto name = host_name_of(arguments[1]);
      if (!name) return kFailure;
      return remove(*name);
    }
    return kFailure;
  }
};

}  // namespace

std::unique_ptr<RegistryTool> system_registry_tool() { return std::make_unique<LinuxRegistryTool>(); }

}  // namespace quorvane::platform
