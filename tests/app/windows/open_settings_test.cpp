#include <windows.h>

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "app/host_session.h"
#include "base/os_error.h"
#include "base/windows/unique_handle.h"
#include "support/host_process.h"

namespace quorvane::testing {
namespace {

// This test process in a job of its own: every process it starts from then on, and whatever those
// start, is counted there, however soon it ends.
class CountedProcesses {
 public:
  CountedProcesses() : job_(::CreateJobObjectW(nullptr, nullptr)) {
    if (!job_.valid() || !::AssignProcessToJobObject(job_.get(), ::GetCurrentProcess())) {
      failure_ = last_os_error_text();
    }
  }

  [[nodiscard]] const std::optional<std::string>& failure() const { return failure_; }

  // How many processes have been in the job so far, this one included.
  [[nodiscard]] DWORD total() const {
    JOBOBJECT_BASIC_ACCOUNTING_INFORMATION info{};
    if (!::QueryInformationJobObject(job_.get(), JobObjectBasicAccountingInformation, &info, sizeof info,
                                     nullptr)) {
      ADD_FAILURE() << "no job accounting: " << last_os_error_text();
    }
    return info.TotalProcesses;
  }

 private:
  UniqueHandle job_;
  std::optional<std::string> failure_;
};

// A setup process of this build would only refresh the registration and end without a window:
// open_settings says so instead of answering success, and starts nothing.
TEST(HostRequests, OpenSettingsFailsAndStartsNoProcessOnThisBuild) {
  HostSession session;
  CountedProcesses counted;
  ASSERT_FALSE(counted.failure()) << *counted.failure();
  const DWORD before = counted.total();
  const std::string open_settings = R"({"type":"open_settings","version":1})";
  const auto run = session.serve({open_settings, open_settings});
  EXPECT_EQ(run.exit_code, 0);
  EXPECT_EQ(run.standard_error, "");
  const std::string failed = R"({"ok":false,"status":"failed","code":"OPEN_SETTINGS_FAILED",)"
                             R"("message":"this Windows build has no setup window"})";
  EXPECT_EQ(split_frames(run.standard_output), (std::vector<std::string>{failed, failed}));
  EXPECT_EQ(counted.total() - before, 1U) << "processes besides the host were started";
}

}  // namespace
}  // namespace quorvane::testing
