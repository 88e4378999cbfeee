#include "app/desktop_application.h"

namespace quorvane {

// The setup window needs a web view that this build cannot carry.
std::expected<int, std::string> run_desktop_application() {
  return std::unexpected(std::string("this Windows build has no setup window"));
}

}  // namespace quorvane
