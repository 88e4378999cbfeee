/*
 * Checks that parse_uuid accepts the compact, hyphenated, braced and urn:uuid forms with hex
 * digits in either case and refuses any other text. Also checks that format_uuid turns every
 * accepted value into lowercase hyphenated text. random_uuid_v4 is checked through the same pair:
 * its text must carry the version and variant digits and parse back to the same value.
 */
#include "base/uuid.h"

#include <gtest/gtest.h>

#include <string>

namespace quorvane {
namespace {

constexpr const char* kCanonical = "0b7c5a2e-3f41-4d6a-9e8b-1c2d3e4f5a6b";

TEST(ParseUuid, AcceptsTheFourForms) {
  const char* forms[] = {
      "0b7c5a2e3f414d6a9e8b1c2d3e4f5a6b",
      "0b7c5a2e-3f41-4d6a-9e8b-1c2d3e4f5a6b",
      "0B7C5A2E-3F41-4D6A-9E8B-1C2D3E4F5A6B",
      "{0b7c5a2e-3f41-4d6a-9E8B-1c2d3e4f5a6b}",
      "urn:uuid:0b7c5a2e-3f41-4d6a-9e8b-1c2d3e4f5a6b",
  };
  for (const char* form : forms) {
    const auto uuid = parse_uuid(form);
    ASSERT_TRUE(uuid.has_value()) << form;
    EXPECT_EQ(format_uuid(*uuid), kCanonical) << form;
  }
}

TEST(ParseUuid, AcceptsAnyVersionAndTheNilUuid) {
  EXPECT_EQ(format_uuid(*parse_uuid("00000000000000000000000000000000")),
            "00000000-0000-0000-0000-000000000000");
  EXPECT_TRUE(parse_uuid("ffffffff-ffff-ffff-ffff-ffffffffffff").has_value());
}

TEST(ParseUuid, RefusesEverythingElse) {
  // Each row breaks one rule: padding, a missing or non-hex digit, misplaced or wrong separators,
  // wrong brackets, an uppercase urn prefix, or urn and braces on the wrong form.
  const char* refused[] = {
      "",
      " 0b7c5a2e-3f41-4d6a-9e8b-1c2d3e4f5a6b",
      "0b7c5a2e-3f41-4d6a-9e8b-1c2d3e4f5a6b ",
      "0b7c5a2e-3f41-4d6a-9e8b-1c2d3e4f5a6",
      "0b7c5a2e3f414d6a9e8b1c2d3e4f5a6g",
      "0b7c5a2e-3f414-d6a-9e8b-1c2d3e4f5a6b",
      "0b7c5a2e+3f41-4d6a-9e8b-1c2d3e4f5a6b",
      "{0b7c5a2e-3f41-4d6a-9e8b-1c2d3e4f5a6b",
      "(0b7c5a2e-3f41-4d6a-9e8b-1c2d3e4f5a6b)",
      "{0b7c5a2e3f414d6a9e8b1c2d3e4f5a6b}",
      "URN:UUID:0b7c5a2e-3f41-4d6a-9e8b-1c2d3e4f5a6b",
      "urn:uuid:0b7c5a2e3f414d6a9e8b1c2d3e4f5a6b",
      "urn:uuid:{0b7c5a2e-3f41-4d6a-9e8b-1c2d3e4f5a6b}",
  };
  for (const char* text : refused) {
    EXPECT_FALSE(parse_uuid(text).has_value()) << '"' << text << '"';
  }
}

TEST(RandomUuidV4, CarriesVersionAndVariantAndDiffers) {
  const Uuid first = random_uuid_v4();
  const Uuid second = random_uuid_v4();
  EXPECT_NE(first, second);
  for (const Uuid& uuid : {first, second}) {
    const std::string text = format_uuid(uuid);
    ASSERT_EQ(text.size(), 36U);
    // Index 14 is the first digit of the third group (8 digits, hyphen, 4 digits, hyphen) and
    // holds the version. Index 19 starts the fourth group and must be one of 8, 9, a or b.
    EXPECT_EQ(text[14], '4') << text;
    EXPECT_NE(std::string("89ab").find(text[19]), std::string::npos) << text;
    EXPECT_EQ(parse_uuid(text), uuid);
  }
}

}  // namespace
}  // namespace quorvane
