/*
 * Runs the Windows program with raw command lines that carry an unpaired UTF-16 surrogate, and
 * expects every role to stop before doing anything. It checks the cannot-start exit code, one line
 * on standard error, no standard output and no registration manifest.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "app/exit_codes.h"
#include "app/host_session.h"
#include "support/host_process.h"
#include "support/windows/command_line_run.h"

namespace quorvane::testing {
namespace {

// Windows arguments are UTF-16, whose only text that is not Unicode is an unpaired surrogate.
TEST(ProgramEntryArguments, ArgumentThatIsNotUnicodeStopsEveryRole) {
  HostSession session;
  const std::string status_request = R"({"type":"get_status","version":1})";
  const std::wstring program = L"\"" + kExecutable.native() + L"\" ";
  // D800 is a lone high surrogate, DC00 is a lone low surrogate, and DBFF is followed by a plain
  // letter rather than a low surrogate.
  for (const std::wstring& arguments :
       {std::wstring(L"--register-host \xD800"), std::wstring(L"--native-host a\xDC00"),
        std::wstring(L"\xDBFF\x0041")}) {
    const ProgramRun result = run_program_with_command_line(
        kExecutable, program + arguments, native_frame(status_request), session.environment());
    EXPECT_EQ(result.exit_code, kCannotStartExitCode);
    EXPECT_EQ(result.standard_error, "Quorvane failed to start: an argument is not valid Unicode text\n");
    EXPECT_EQ(result.standard_output, "");
    EXPECT_FALSE(std::filesystem::exists(session.registration_manifest()));
  }
}

}  // namespace
}  // namespace quorvane::testing
