/*
 * Guards Windows tests that use the real program's per-user data. A claim is refused when the
 * program's folder under local application data or the host's registry key already exists, and a
 * claim that was not refused removes both when it ends. UserDataClaimEnvironment makes the claim
 * in SetUp, skipping with the refusal when there is one, and drops it in TearDown.
 */
#include "support/windows/user_data_claim.h"

#include <cstdio>
#include <stdexcept>
#include <system_error>

#include "platform/known_folders.h"
#include "support/chrome_host_key.h"

namespace quorvane::testing {
namespace {

std::filesystem::path program_folder() {
  const auto local = platform::local_app_data_folder();
  if (!local) throw std::runtime_error("no local application data folder");
  return *local / "Quorvane";
}

}  // namespace

std::filesystem::path program_data_dir() { return program_folder() / "Quorvane" / "data"; }

UserDataClaim::UserDataClaim() {
  const std::filesystem::path folder = program_folder();
  // A folder that cannot be looked at may just as well be someone's.
  std::error_code error;
  const auto status = std::filesystem::symlink_status(folder, error);
  // A status that could not be learnt counts as existing, and symlink_status looks at a link
  // itself, so even a dangling link refuses the claim.
  if (!std::filesystem::status_known(status) || std::filesystem::exists(status)) {
    refusal_ = folder.string() + " exists and may hold a user's setup and journal";
  } else if (chrome_host_key_value()) {
    refusal_ = std::string(kChromeHostKey) + " exists and may be a user's registration";
  }
}

UserDataClaim::~UserDataClaim() {
  // A refused claim found the data already there, so it leaves both the folder and the key alone.
  if (refusal_) return;
  std::error_code ignored;
  std::filesystem::remove_all(program_folder(), ignored);
  delete_chrome_host_key();
}

void UserDataClaimEnvironment::SetUp() {
  // emplace runs the checks; the claim lives until TearDown, so its clean-up runs once after the
  // tests of the run.
  claim_.emplace();
  if (const auto& refusal = claim_->refusal()) {
    // The mark by which ctest counts the run as skipped rather than passed.
    std::printf("[  SKIPPED ] the real program's per-user data is not the tests' to use: %s\n",
                refusal->c_str());
    std::fflush(stdout);
    // Skipping in a global environment's SetUp skips every test of the run.
    GTEST_SKIP() << *refusal;
  }
}

void UserDataClaimEnvironment::TearDown() { claim_.reset(); }

}  // namespace quorvane::testing
