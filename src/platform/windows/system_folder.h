#pragma once

#include <windows.h>

#include <expected>
#include <filesystem>
#include <string_view>

namespace quorvane::platform {

// Where the system's own tools are, relative to the system folder.
inline constexpr std::wstring_view kPowerShellInSystemFolder = L"WindowsPowerShell\\v1.0\\powershell.exe";
inline constexpr std::wstring_view kRegistryToolInSystemFolder = L"reg.exe";

// `relative` inside the system folder (GetSystemDirectoryW), or the system's error code. The
// system's tools are started by this full path, so that a program of the same name beside this
// executable or in the current folder is never run instead.
[[nodiscard]] std::expected<std::filesystem::path, DWORD> system_folder_path(std::wstring_view relative);

}  // namespace quorvane::platform
