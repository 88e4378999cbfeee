/*
 * Checks that each PrintError factory keeps its carried text unchanged after a fixed prefix.
 */
#include "printing/print_error.h"

#include <gtest/gtest.h>

namespace quorvane {
namespace {

TEST(PrintErrorTest, DisplayTextsWrapTheCarriedTextUnchanged) {
  EXPECT_EQ(PrintError::not_configured().text(), "printer is not configured");
  EXPECT_EQ(PrintError::enumerate("Access denied").text(),
            "unable to enumerate printers: Access denied");
  EXPECT_EQ(PrintError::submission("P21 is busy; wait a moment and try again").text(),
            "print submission failed: P21 is busy; wait a moment and try again");
  // An empty carried text still gets the prefix and its trailing space.
  EXPECT_EQ(PrintError::submission("").text(), "print submission failed: ");
}

}  // namespace
}  // namespace quorvane
