#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "app/exit_codes.h"
#include "app/host_session.h"
#include "support/host_process.h"

namespace quorvane::testing {
namespace {

// Arguments are bytes here, so any role can be handed one that is not UTF-8.
TEST(ProgramEntryArguments, ArgumentThatIsNotUnicodeStopsEveryRole) {
  HostSession session;
  const std::string status_request = R"({"type":"get_status","version":1})";
  for (const std::vector<std::string>& arguments :
       {std::vector<std::string>{"--register-host", "\xff"}, std::vector<std::string>{"--native-host", "\xc3("},
        std::vector<std::string>{"\xed\xa0\x80"}}) {
    const ProgramRun result =
        run_program_with_input(kExecutable, arguments, native_frame(status_request), session.environment());
    EXPECT_EQ(result.exit_code, kCannotStartExitCode);
    EXPECT_EQ(result.standard_error, "Quorvane failed to start: an argument is not valid Unicode text\n");
    EXPECT_EQ(result.standard_output, "");
    EXPECT_FALSE(std::filesystem::exists(session.registration_manifest()));
  }
  // Also when nobody reads standard error.
  const ProgramRun unread = run_program_with_closed_error(kExecutable, {"\xff"}, session.environment());
  EXPECT_EQ(unread.exit_code, kCannotStartExitCode);
}

}  // namespace
}  // namespace quorvane::testing
