/*
 * Checks the text rules for job identities of the form show:code, where reprints add ':reprint:'
 * and a request identifier. source_job_id cuts at the first exact, case-sensitive marker, and
 * job_id_fits accepts show:code alone or followed by that marker. reprint_job_id and manual_job_id
 * build marker identities. The last test shows what cutting at the first marker gives when the
 * show itself contains it.
 */
#include "jobs/job_identity.h"

#include <gtest/gtest.h>

#include <string>

namespace quorvane {
namespace {

constexpr const char* kUuid = "0b7c5a2e-3f41-4d6a-9e8b-1c2d3e4f5a6b";

TEST(JobIdentity, SourceIdentityEndsAtTheFirstReprintMarker) {
  struct Case {
    const char* job_id;
    const char* source;
  };
  // A marker with nothing after it still cuts, but ':reprint' without its trailing colon does not.
  // An identity that starts with the marker has an empty source.
  const Case cases[] = {
      {"S1:F24", "S1:F24"},
      {"S1:F24:reprint:0b7c5a2e-3f41-4d6a-9e8b-1c2d3e4f5a6b", "S1:F24"},
      {"manual:F24:reprint:0b7c5a2e-3f41-4d6a-9e8b-1c2d3e4f5a6b", "manual:F24"},
      {"S1:F24:reprint:a:reprint:b", "S1:F24"},
      {":reprint:x", ""},
      {"S1:F24:reprint:", "S1:F24"},
      {"S1:F24:reprint", "S1:F24:reprint"},
      {"S1:F24:REPRINT:x", "S1:F24:REPRINT:x"},
      {"", ""},
  };
  for (const Case& row : cases) {
    EXPECT_EQ(source_job_id(row.job_id), row.source) << row.job_id;
  }
}

TEST(JobIdentity, IdentityFitsItsShowAndCodeOrAReprintOfThem) {
  struct Case {
    const char* job_id;
    const char* show_id;
    const char* code;
    bool fits;
  };
  // The part before the marker must match byte for byte, so case, a shorter or longer code, a
  // trailing space or any other suffix fails. An empty show matches a leading colon.
  const Case cases[] = {
      {"s1:F24", "s1", "F24", true},
      {"s1:F24:reprint:", "s1", "F24", true},
      {"s1:F24:reprint:x", "s1", "F24", true},
      {"s1:F24:reprint:x:reprint:y", "s1", "F24", true},
      {":F24", "", "F24", true},
      {"s1:F24:x", "s1", "F24", false},
      {"s1:F24:reprint", "s1", "F24", false},
      {"s1:F24:Reprint:x", "s1", "F24", false},
      {"s2:F24", "s1", "F24", false},
      {"s1:F2", "s1", "F24", false},
      {"s1:F245", "s1", "F24", false},
      {"S1:F24", "s1", "F24", false},
      {"s1:F24 ", "s1", "F24", false},
      {"", "s1", "F24", false},
  };
  for (const Case& row : cases) {
    EXPECT_EQ(job_id_fits(row.job_id, row.show_id, row.code), row.fits)
        << row.job_id << " for " << row.show_id << " / " << row.code;
  }
}

TEST(JobIdentity, ManualIdentityIsAReprintOfTheCodeUnderTheManualShow) {
  const std::string id = manual_job_id("F24", kUuid);
  EXPECT_EQ(id, std::string("manual:F24:reprint:") + kUuid);
  EXPECT_EQ(source_job_id(id), "manual:F24");
  EXPECT_TRUE(job_id_fits(id, kManualShowId, "F24"));
}

TEST(JobIdentity, ReprintOfAReprintKeepsTheFirstSource) {
  // Reprinting the source of a reprint, not the reprint itself, keeps a single marker, so chained
  // reprints all trace back to s1:F24.
  const std::string first = reprint_job_id(source_job_id("s1:F24"), kUuid);
  EXPECT_EQ(first, std::string("s1:F24:reprint:") + kUuid);
  const std::string second = reprint_job_id(source_job_id(first), "1f2e3d4c-0000-4000-8000-000000000000");
  EXPECT_EQ(second, "s1:F24:reprint:1f2e3d4c-0000-4000-8000-000000000000");
  EXPECT_EQ(source_job_id(second), "s1:F24");
  EXPECT_TRUE(job_id_fits(second, "s1", "F24"));
}

TEST(JobIdentity, ShowContainingTheMarkerGivesAReprintThatNoLongerFits) {
  const char* show = "a:reprint:b";
  const std::string automatic = std::string(show) + ":F24";
  ASSERT_TRUE(job_id_fits(automatic, show, "F24"));
  // The cut lands inside the show, giving "a", so the reprint built from it, a:reprint: plus
  // kUuid, no longer starts with a:reprint:b:F24 and fails to fit.
  EXPECT_EQ(source_job_id(automatic), "a");
  EXPECT_FALSE(job_id_fits(reprint_job_id(source_job_id(automatic), kUuid), show, "F24"));
}

}  // namespace
}  // namespace quorvane
