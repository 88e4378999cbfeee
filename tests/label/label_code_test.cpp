/*
 * Checks is_valid_label_code against a table: a code is one ASCII capital followed by one or more
 * ASCII digits. Non-ASCII digits and letters, spaces, a trailing newline and an embedded NUL are
 * all rejected.
 */
#include "label/label_code.h"

#include <gtest/gtest.h>

#include <string>

namespace quorvane {
namespace {

TEST(LabelCode, AcceptsOneCapitalFollowedByDigitsOnly) {
  struct Case {
    std::string code;
    bool valid;
  };
  const Case cases[] = {
      {"A1", true},
      {"F24", true},
      {"Z" + std::string(22, '7'), true},
      {"", false},
      {"A", false},
      {"a1", false},
      {"1A", false},
      {"AB1", false},
      {"A1B", false},
      {"A 1", false},
      {"A-1", false},
      {"A\xd9\xa1", false},      // ARABIC-INDIC DIGIT ONE
      {"\xc3\x89" "1", false},   // E WITH ACUTE
      {"A1\n", false},
      {std::string("A1\0", 3), false},
  };
  for (const auto& c : cases) {
    // The code is printed in quotes so that leading or trailing characters show up in a failure.
    EXPECT_EQ(is_valid_label_code(c.code), c.valid) << '"' << c.code << '"';
  }
}

}  // namespace
}  // namespace quorvane
