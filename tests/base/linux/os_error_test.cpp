/*
 * Checks that os_error_text puts the system's message for an errno value first and then appends
 * "(os error N)", even when the system has no message for that number.
 */
#include "base/os_error.h"

#include <gtest/gtest.h>

#include <cerrno>

namespace quorvane {
namespace {

TEST(OsErrorText, AppendsTheNumberToTheSystemMessage) {
  EXPECT_EQ(os_error_text(ENOENT), "No such file or directory (os error 2)");
  EXPECT_EQ(os_error_text(EACCES), "Permission denied (os error 13)");
  EXPECT_EQ(os_error_text(ENOTDIR), "Not a directory (os error 20)");
}

// An unknown number still gets a system message of its own, so the number appears twice.
TEST(OsErrorText, UnknownNumbersStillCarryTheNumber) {
  EXPECT_EQ(os_error_text(99999), "Unknown error 99999 (os error 99999)");
}

}  // namespace
}  // namespace quorvane
