#include "app/desktop_start.h"

#include "support/chrome_host_key.h"
#include "support/windows/user_data_claim.h"

namespace quorvane::testing {

const std::string kDesktopCannotStart =
    "Quorvane failed to start: this Windows build has no setup window\n";

std::map<std::string, std::string> without_local_app_data() { return {{"LOCALAPPDATA", ""}}; }

std::filesystem::path program_data_dir(const TempHome&) { return program_data_dir(); }

bool registration_written(const std::filesystem::path& manifest) {
  return std::filesystem::exists(manifest) && chrome_host_key_value().has_value();
}

// Every test here runs the real program, which keeps its store in the user's own folder.
const auto* const user_data_claim =
    ::testing::AddGlobalTestEnvironment(new UserDataClaimEnvironment);

}  // namespace quorvane::testing
