#include "app/desktop_module.h"

namespace quorvane {
namespace {

// The setup window needs a web view that this build cannot carry, so it has no desktop module.
constexpr const char* kNoSetupWindow = "this Windows build has no setup window";

}  // namespace

std::expected<int, std::string> run_desktop_module() {
  return std::unexpected(std::string(kNoSetupWindow));
}

// A new process would only refresh the registration and end: that is no setup window opened.
std::expected<void, std::string> open_setup_window() {
  return std::unexpected(std::string(kNoSetupWindow));
}

}  // namespace quorvane
