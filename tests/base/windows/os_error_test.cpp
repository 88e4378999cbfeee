/*
 * Checks the Windows error texts. os_error_text gives the system message for a code, with its line
 * break and trailing space removed, followed by " (os error N)". That suffix is kept even for a
 * code the system has no message for.
 */
#include "base/os_error.h"

#include <windows.h>

#include <gtest/gtest.h>

namespace quorvane {
namespace {

// The system's messages end in a line break, which must not reach the text.
TEST(OsErrorText, AppendsTheNumberToTheSystemMessageWithoutItsLineBreak) {
  for (const DWORD code : {ERROR_FILE_NOT_FOUND, ERROR_ACCESS_DENIED, ERROR_NO_DATA}) {
    const std::string text = os_error_text(static_cast<int>(code));
    const std::string tail = " (os error " + std::to_string(code) + ")";
    ASSERT_TRUE(text.ends_with(tail)) << text;
    const std::string message = text.substr(0, text.size() - tail.size());
    EXPECT_FALSE(message.empty()) << code;
    EXPECT_EQ(message.find_first_of("\r\n"), std::string::npos) << text;
    EXPECT_NE(message.back(), ' ') << text;
  }
}

TEST(OsErrorText, LastErrorIsTheThreadsLatestFailure) {
  // This lookup is expected to fail, leaving ERROR_PATH_NOT_FOUND as the thread's last error for
  // the next line to read.
  EXPECT_EQ(::GetFileAttributesW(L"C:\\no such folder\\no such file"), INVALID_FILE_ATTRIBUTES);
  EXPECT_EQ(last_os_error_text(), os_error_text(ERROR_PATH_NOT_FOUND));
}

TEST(OsErrorText, UnknownNumbersStillCarryTheNumber) {
  EXPECT_TRUE(os_error_text(99999).ends_with(" (os error 99999)"));
}

}  // namespace
}  // namespace quorvane
