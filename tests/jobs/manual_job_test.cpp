/*
 * Checks build_manual_job, which turns a typed code and a print request identifier into a job
 * under the manual show, identified as a reprint of manual:<code>. The identifier is checked
 * first, so a bad one gives kBadRequest whatever the code, and every accepted UUID form gives the
 * same identity. The code is trimmed at both ends and read as one uppercased letter, then an
 * optional '#' and space as in 'F #24' or 'F# 24', then 1 to 12 digits kept with their leading
 * zeros.
 */
#include "jobs/manual_job.h"
#include "support/rfc3339.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <string_view>

namespace quorvane {
namespace {

constexpr const char* kRequestId = "0b7c5a2e-3f41-4d6a-9e8b-1c2d3e4f5a6b";
constexpr const char* kBadRequest = "Invalid print request ID";
constexpr const char* kNoLetter = "Enter a letter and number, such as F24 or I1";
// The literal is split after the \x93 escape so the following 12 is not read as more hex digits of
// it.
constexpr const char* kBadDigits = "Enter a letter followed by 1\xE2\x80\x93" "12 digits, such as F24 or I1";

using testing::is_rfc3339_utc;

TEST(BuildManualJob, BuildsTheJobFromATrimmedCode) {
  auto job = build_manual_job(" f #0024 ", kRequestId);
  ASSERT_TRUE(job.has_value()) << job.error();
  EXPECT_EQ(job->jobId, std::string("manual:F0024:reprint:") + kRequestId);
  EXPECT_EQ(job->showId, "manual");
  EXPECT_EQ(job->listingId, "manual");
  EXPECT_EQ(job->groupPrefix, "F");
  EXPECT_EQ(job->sequence, "0024");
  EXPECT_EQ(job->code, "F0024");
  // detectedAt is not fixed by the inputs, so only its RFC 3339 UTC shape is checked.
  EXPECT_TRUE(is_rfc3339_utc(job->detectedAt)) << job->detectedAt;
}

TEST(BuildManualJob, ReadsCodesOrRefusesThemWithTheRightMessage) {
  struct Case {
    std::string code;
    const char* result;  // the code, or the message when refused
    bool accepted;
  };
  // A code that starts with an accepted letter but has a bad tail gets kBadDigits; examples are 13
  // digits, a doubled '#', an inner space, a sign, or nothing. Without such a leading letter,
  // blank text included, the code gets kNoLetter. Z followed by twelve digits is the longest
  // accepted.
  const Case cases[] = {
      {"F24", "F24", true},
      {"F# 24", "F24", true},
      {"F #24", "F24", true},
      {"\xE3\x80\x80" "i1\xC2\xA0", "I1", true},
      {"F 24", "F24", true},
      {"Z123456789012", "Z123456789012", true},
      {"F1234567890123", kBadDigits, false},
      {"F##24", kBadDigits, false},
      {"F2 4", kBadDigits, false},
      {"F-24", kBadDigits, false},
      {"F24#", kBadDigits, false},
      {"F", kBadDigits, false},
      {"F #", kBadDigits, false},
      {"F\xEF\xBC\x92\xEF\xBC\x94", kBadDigits, false},
      {"#F24", kNoLetter, false},
      {"24", kNoLetter, false},
      {"", kNoLetter, false},
      {"   ", kNoLetter, false},
      {"\xC3\x89" "24", kNoLetter, false},
      {"\xEF\xBC\xA6" "24", kNoLetter, false},
  };
  for (const Case& row : cases) {
    auto job = build_manual_job(row.code, kRequestId);
    if (row.accepted) {
      ASSERT_TRUE(job.has_value()) << row.code << ": " << job.error();
      EXPECT_EQ(job->code, row.result) << row.code;
      EXPECT_EQ(job->groupPrefix + job->sequence, row.result) << row.code;
      EXPECT_EQ(job->jobId, "manual:" + std::string(row.result) + ":reprint:" + kRequestId);
    } else {
      ASSERT_FALSE(job.has_value()) << row.code;
      EXPECT_EQ(job.error(), row.result) << row.code;
    }
  }
}

TEST(BuildManualJob, EveryRequestIdentityFormGivesTheSameJobIdentity) {
  const char* forms[] = {
      "0b7c5a2e3f414d6a9e8b1c2d3e4f5a6b",
      "0B7C5A2E-3F41-4D6A-9E8B-1C2D3E4F5A6B",
      "{0B7C5A2E-3F41-4D6A-9E8B-1C2D3E4F5A6B}",
      "urn:uuid:0b7c5a2e-3f41-4d6a-9e8b-1c2d3e4f5a6b",
  };
  for (const char* form : forms) {
    auto job = build_manual_job("F24", form);
    ASSERT_TRUE(job.has_value()) << form;
    EXPECT_EQ(job->jobId, std::string("manual:F24:reprint:") + kRequestId) << form;
  }
}

// Unlike the code, the identifier is not trimmed, so a single space at either end is refused.
TEST(BuildManualJob, BadRequestIdentityIsReportedBeforeABadCode) {
  const char* identities[] = {
      " 0b7c5a2e-3f41-4d6a-9e8b-1c2d3e4f5a6b",
      "0b7c5a2e-3f41-4d6a-9e8b-1c2d3e4f5a6b ",
      "",
      "not-a-uuid",
  };
  for (const char* identity : identities) {
    for (const char* code : {"F24", "#F24", "F"}) {
      auto job = build_manual_job(code, identity);
      ASSERT_FALSE(job.has_value()) << identity << " / " << code;
      EXPECT_EQ(job.error(), kBadRequest) << identity << " / " << code;
    }
  }
}

}  // namespace
}  // namespace quorvane
