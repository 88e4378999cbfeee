#include <windows.h>

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>

#include "platform/known_folders.h"
#include "platform/own_process.h"
#include "platform/windows/child_process.h"
#include "platform/windows/system_folder.h"

namespace quorvane::platform {
namespace {

TEST(KnownFolders, LocalAndRoamingAreTheUsersAppDataFolders) {
  const auto local = local_app_data_folder();
  const auto roaming = roaming_app_data_folder();
  ASSERT_TRUE(local && roaming);
  EXPECT_TRUE(local->is_absolute());
  EXPECT_EQ(local->filename(), "Local");
  EXPECT_EQ(roaming->filename(), "Roaming");
  EXPECT_EQ(local->parent_path(), roaming->parent_path());
}

TEST(OwnProcess, PathIsThisTestExecutable) {
  const auto path = own_executable_path();
  ASSERT_TRUE(path) << path.error();
  EXPECT_TRUE(path->is_absolute());
  EXPECT_EQ(path->filename(), "platform_tests.exe");
}

std::filesystem::path system_tool(std::wstring_view name) {
  auto path = system_folder_path(name);
  return path ? *path : std::filesystem::path();
}

// cmd.exe echoes what it was handed, so the quoting of every argument shows in its output.
TEST(HiddenProcess, ArgumentsReachTheChildWholeAndBothOutputsAreCaptured) {
  const auto echoed = run_hidden_process(system_tool(L"cmd.exe"), {"/c", "echo", "two words", "tab\there"});
  ASSERT_TRUE(echoed) << echoed.error();
  EXPECT_EQ(echoed->exit_code, 0);
  EXPECT_EQ(echoed->standard_output, "\"two words\" \"tab\there\"\r\n");

  const auto failed = run_hidden_process(system_tool(L"cmd.exe"), {"/c", "echo oops 1>&2 & exit 3"});
  ASSERT_TRUE(failed) << failed.error();
  EXPECT_EQ(failed->exit_code, 3);
  EXPECT_EQ(failed->standard_output, "");
  EXPECT_TRUE(failed->standard_error.starts_with("oops")) << failed->standard_error;
}

// The host's standard handles are the browser's pipes, and can be inherited: a child that got
// them, or any other inheritable handle of ours, could write into them or keep them open.
TEST(HiddenProcess, AChildInheritsOnlyItsOwnStandardHandles) {
  SECURITY_ATTRIBUTES inherit{sizeof(SECURITY_ATTRIBUTES), nullptr, TRUE};
  HANDLE read = nullptr;
  HANDLE write = nullptr;
  ASSERT_TRUE(::CreatePipe(&read, &write, &inherit, 0));
  const auto probed =
      run_hidden_process(QUORVANE_HANDLE_PROBE, {std::to_string(reinterpret_cast<std::uintptr_t>(write))});
  // With the child gone and this end closed, a read ends at once: with the byte, if it got one in.
  ::CloseHandle(write);
  char byte = 0;
  DWORD got = 0;
  const bool written_into = ::ReadFile(read, &byte, 1, &got, nullptr) && got > 0;
  ::CloseHandle(read);
  ASSERT_TRUE(probed) << probed.error();
  EXPECT_EQ(probed->standard_output, "probed");
  EXPECT_FALSE(written_into) << "the child wrote into a pipe of the caller's that it was not given";
}

TEST(HiddenProcess, MissingProgramIsTheSystemsError) {
  const auto missing = run_hidden_process(system_tool(L"no-such-program-here.exe"), {});
  ASSERT_FALSE(missing);
  EXPECT_EQ(missing.error(), static_cast<DWORD>(ERROR_FILE_NOT_FOUND));
}

}  // namespace
}  // namespace quorvane::platform
