#pragma once

#include <optional>
#include <string>
#include <vector>

#include "support/host_process.h"

namespace quorvane::testing {

// The browser's native-messaging key of the host, as reg.exe names it.
inline constexpr const char* kChromeHostKey =
    "HKCU\\Software\\Google\\Chrome\\NativeMessagingHosts\\com.quorvane.host";

// Runs the system's own reg.exe with `arguments`.
ProgramRun run_system_reg(const std::vector<std::string>& arguments);

// The key's default value as reg.exe reports it, or nothing when the key is missing.
std::optional<std::string> chrome_host_key_value();

// Deletes the key, whether or not it is there.
void delete_chrome_host_key();

}  // namespace quorvane::testing
