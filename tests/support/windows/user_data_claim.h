#pragma once

#include <filesystem>
#include <optional>
#include <string>

#include <gtest/gtest.h>

namespace quorvane::testing {

// What the real executable keeps for the user on Windows, where a process's known folders and
// the browser's key cannot be moved for a test: the program's folder <LocalAppData>\Quorvane and
// the browser's key of the host. A test that runs the program claims both. When either is there
// already, it belongs to someone (a user's setup and journal, or the leftovers of a test that was
// killed) and the claim is refused; the test must then not run. A granted claim removes both when
// it ends. Tests that claim take the ctest resource lock "user_profile".
class UserDataClaim {
 public:
  UserDataClaim();
  ~UserDataClaim();
  UserDataClaim(const UserDataClaim&) = delete;
  UserDataClaim& operator=(const UserDataClaim&) = delete;

  // Why the claim was refused, or nothing when it was granted.
  [[nodiscard]] const std::optional<std::string>& refusal() const { return refusal_; }

 private:
  std::optional<std::string> refusal_;
};

// <LocalAppData>\Quorvane\Quorvane\data, the real executable's data folder.
[[nodiscard]] std::filesystem::path program_data_dir();

// Claims the user's data for a whole test program, and skips its tests when the claim is refused.
class UserDataClaimEnvironment : public ::testing::Environment {
 public:
  void SetUp() override;
  void TearDown() override;

 private:
  std::optional<UserDataClaim> claim_;
};

}  // namespace quorvane::testing
