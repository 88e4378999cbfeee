/*
 * Lists the folders searched for fonts: the system Fonts folder, under SYSTEMROOT or a fixed
 * default when that is unset, then the two per-user folders under USERPROFILE when that is set.
 */
#include "platform/known_folders.h"

#include <windows.h>

#include <optional>
#include <string>

namespace quorvane::platform {
namespace {

// An empty value counts as unset.
std::optional<std::wstring> environment(const wchar_t* name) {
  // With no buffer, the call returns the size needed including the terminating null, or zero when
  // the variable does not exist.
  const DWORD size = ::GetEnvironmentVariableW(name, nullptr, 0);
  if (size == 0) return std::nullopt;
  std::wstring value(size, L'\0');
  const DWORD length = ::GetEnvironmentVariableW(name, value.data(), size);
  // Zero here is an empty value; a length not below the size means the value grew between the two
  // calls, and both count as unset.
  if (length == 0 || length >= size) return std::nullopt;
  value.resize(length);
  return value;
}

}  // namespace

std::vector<std::filesystem::path> font_folders() {
  std::vector<std::filesystem::path> folders;
  if (const auto root = environment(L"SYSTEMROOT")) {
    folders.push_back(std::filesystem::path(*root) / L"Fonts");
  } else {
    folders.emplace_back(L"C:\\Windows\\Fonts\\");
  }
  // Fonts a user installs without administrator rights land in these two.
  if (const auto profile = environment(L"USERPROFILE")) {
    const std::filesystem::path home(*profile);
    folders.push_back(home / L"AppData\\Local\\Microsoft\\Windows\\Fonts");
    folders.push_back(home / L"AppData\\Roaming\\Microsoft\\Windows\\Fonts");
  }
  return folders;
}

}  // namespace quorvane::platform
