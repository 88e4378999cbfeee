// Arbitrary frame bodies through decoding and the whole request service, on a store in a
// temporary folder. Printing meets no print server and no serial port, and the setup window is
// never started, so each input runs quickly and touches nothing outside that folder.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <span>
#include <string>

#include "platform/linux/cups_spooler_linux.h"
#include "platform/linux/printer_queries_linux.h"
#include "platform/serial_port.h"
#include "printing/print_platform.h"
#include "service/request_decoder.h"
#include "service/request_dispatch.h"
#include "store/store_location.h"

namespace {

std::string make_home() {
  std::string pattern = (std::filesystem::temp_directory_path() / "quorvane-fuzz-XXXXXX").string();
  if (mkdtemp(pattern.data()) == nullptr) std::abort();
  return pattern;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  static const std::string home = make_home();
  std::atexit([] {
    std::error_code ignored;
    std::filesystem::remove_all(home, ignored);
  });
  setenv("HOME", home.c_str(), 1);
  unsetenv("XDG_DATA_HOME");
  unsetenv("XDG_CONFIG_HOME");
  const std::string socket = home + "/no-print-server.sock";
  setenv("CUPS_SERVER", socket.c_str(), 1);
  setenv("CUPS_SERVERROOT", home.c_str(), 1);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  // The target links CUPS and prints in its own process, with no print-server module beside it.
  static const quorvane::OwnedPrintPlatform system_platform(
      quorvane::platform::cups_spooler(quorvane::platform::kCupsAnswerTimeout),
      quorvane::platform::linux_printer_queries(
          [] {
            return quorvane::platform::cups_printer_query(quorvane::platform::kCupsAnswerTimeout);
          },
          "/dev"),
      quorvane::platform::system_serial_ports());
  static const quorvane::ServiceEnvironment environment{
      quorvane::StoreLocation::from_known_folders(), system_platform.get(),
      [] { return std::expected<void, std::string>(std::unexpected(std::string("not started"))); }};
  const std::span<const char> body(reinterpret_cast<const char*>(data), size);
  auto request = quorvane::parse_native_request(body);
  if (!request) return 0;
  const auto reply = quorvane::handle_request(std::move(*request), environment);
  if (!reply.status) std::abort();
  return 0;
}
