#pragma once

#include <expected>
#include <filesystem>
#include <functional>
#include <string>

#include "platform/file_lock.h"
#include "printing/print_platform.h"
#include "service/native_request.h"
#include "service/service_response.h"
#include "store/store_location.h"

namespace quorvane {

// Starts the desktop role in a new process without waiting; fails with the system's text, or
// with why this build cannot open the setup window.
using SetupWindowOpener = std::function<std::expected<void, std::string>()>;

// What requests reach: the user's store, the printers, and the start of the setup window.
struct ServiceEnvironment {
  StoreLocation store;
  PrintPlatform printing;
  SetupWindowOpener open_setup_window;
};

// The one entry of the request service: version check, store, operations lock, settings, then
// the request; every failure is a reply. The lock is released before the store is closed.
[[nodiscard]] ServiceResponse handle_request(NativeRequest request,
                                             const ServiceEnvironment& environment);

// Waits, without a time-out, for the exclusive lock on "operations.lock" in the data folder;
// fails with the system's error text.
[[nodiscard]] std::expected<platform::FileLock, std::string> acquire_operations_lock(
    const std::filesystem::path& data_dir);

// The reply of get_setup and of a successful save_setup: the setup view, read afresh.
[[nodiscard]] ServiceResponse handle_get_setup(const ServiceEnvironment& environment);

// The reply of open_settings.
[[nodiscard]] ServiceResponse handle_open_settings(const ServiceEnvironment& environment);

}  // namespace quorvane
