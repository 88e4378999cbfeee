/*
 * Tests the print-job journal operations (claim_random_job, update_job_status, recent_jobs and
 * last_submitted_job) against a real store in a temporary home. SetUp opens the store, and
 * DatabaseProbe connections then plant rows or read them back column by column, seeing what a
 * separate reader of the file would. Row indexes follow the table's nine columns: identity, source
 * identity, code, payload, status, created_at, updated_at, error and spool reference. TearDown
 * checks that the store's connection holds no unfinalized statement after whatever the test did.
 */
#include "store/job_journal.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string_view>

#include "database_probe.h"
#include "support/rfc3339.h"
#include "support/temp_dir.h"

namespace quorvane {
namespace {

using testing::DatabaseProbe;
using testing::Row;
using testing::TempHome;

// The code also supplies two separate fields: its first character and the rest. For example, "F24"
// gives "F" and "24". The other fields are fixed.
RandomLabelJob job(const std::string& job_id, const std::string& code = "F24") {
  return RandomLabelJob{job_id, "s1", "listing-9", code.substr(0, 1), code.substr(1), code,
                        "2026-12-15T04:59:55.123Z"};
}

using testing::is_rfc3339_utc;

class JobJournalTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // An ASSERT failing in SetUp skips the test body and leaves store_ empty, so TearDown skips
    // its check.
    auto opened = open_store(home_.store_location());
    ASSERT_TRUE(opened.has_value()) << opened.error().text();
    store_.emplace(std::move(*opened));
  }

  // Every path of every operation must finalize its statements.
  void TearDown() override {
    if (store_) {
      // With a null cursor, sqlite3_next_stmt returns the first statement still prepared on the
      // connection. A null result means every operation finalized what it prepared.
      EXPECT_EQ(sqlite3_next_stmt(store_->connection().handle(), nullptr), nullptr);
    }
  }

  // Each call opens a fresh connection that closes when the returned probe is destroyed, usually
  // at the end of the same statement, so no transaction lingers between calls.
  DatabaseProbe probe() const { return DatabaseProbe(home_.data_dir() / "quorvane.sqlite3"); }

  Row row(const std::string& job_id) {
    // The identity is pasted into a quoted SQL literal, so test identities must not contain a
    // single quote. Anything but exactly one matching row yields an empty Row, which then fails
    // the callers' size checks.
    const auto rows = probe().query("SELECT * FROM print_jobs WHERE job_id = '" + job_id + "'");
    return rows.size() == 1 ? rows[0] : Row{};
  }

  void insert_row(const std::string& job_id, const std::string& status,
                  const std::string& updated_at) {
    auto db = probe();
    // Positional insert of all nine columns. The identity doubles as the source identity, code is
    // F24, payload is an empty object, created_at is fixed, and error and spool reference are
    // NULL.
    db.execute("INSERT INTO print_jobs VALUES('" + job_id + "', '" + job_id + "', 'F24', '{}', '" +
               status + "', '2026-01-01T00:00:00+00:00', '" + updated_at + "', NULL, NULL)");
  }

  ClaimOutcome claim(const RandomLabelJob& label_job) {
    auto outcome = claim_random_job(*store_, label_job);
    EXPECT_TRUE(outcome.has_value()) << outcome.error().text();
    // A failed claim is recorded as a test failure and mapped to Duplicate, so the caller's
    // comparison still has a value.
    return outcome.value_or(ClaimOutcome::Duplicate);
  }

  TempHome home_;
  std::optional<Store> store_;
};

TEST_F(JobJournalTest, NewIdentityIsInsertedAsQueued) {
  const RandomLabelJob label_job = job("S1:F24");
  EXPECT_EQ(claim(label_job), ClaimOutcome::Inserted);
  const Row stored = row("S1:F24");
  ASSERT_EQ(stored.size(), 9U);
  EXPECT_EQ(stored[0], "S1:F24");
  EXPECT_EQ(stored[1], "S1:F24");
  EXPECT_EQ(stored[2], "F24");
  // The payload column holds the serialized form of the request as given.
  EXPECT_EQ(stored[3], serialize_job(label_job));
  EXPECT_EQ(stored[4], "queued");
  ASSERT_TRUE(stored[5].has_value());
  EXPECT_TRUE(is_rfc3339_utc(*stored[5])) << *stored[5];
  // A fresh insert stamps created_at and updated_at with the same value.
  EXPECT_EQ(stored[5], stored[6]);
  EXPECT_EQ(stored[7], std::nullopt);
  EXPECT_EQ(stored[8], std::nullopt);
}

// The grammar's cases are in the identity's own test; this shows the insert stores the source.
TEST_F(JobJournalTest, InsertStoresTheSourceIdentity) {
  struct Case {
    const char* job_id;
    const char* source;
  };
  const Case cases[] = {
      {"S1:F24:reprint:0b7c5a2e-3f41-4d6a-9e8b-1c2d3e4f5a6b", "S1:F24"},
      {"manual:F24:reprint:0b7c5a2e-3f41-4d6a-9e8b-1c2d3e4f5a6b", "manual:F24"},
      {":reprint:x", ""},
  };
  // Each identity is new, so every case inserts. In these cases the source is the text before
  // ":reprint:", which is empty for ":reprint:x".
  for (const Case& row_case : cases) {
    EXPECT_EQ(claim(job(row_case.job_id)), ClaimOutcome::Inserted) << row_case.job_id;
    EXPECT_EQ(probe().scalar("SELECT source_job_id FROM print_jobs WHERE job_id = '" +
                             std::string(row_case.job_id) + "'"),
              row_case.source)
        << row_case.job_id;
  }
}

TEST_F(JobJournalTest, StoredStatusDecidesTheClaimAndNothingIsWritten) {
  struct Case {
    const char* status;
    ClaimOutcome outcome;
  };
  // Only "submitting" and "uncertain" give Uncertain. Status text is matched exactly, so "Failed"
  // and the empty string yield Duplicate instead of being requeued like "failed".
  const Case cases[] = {
      {"submitted", ClaimOutcome::Duplicate},  {"submitting", ClaimOutcome::Uncertain},
      {"uncertain", ClaimOutcome::Uncertain},
      {"Failed", ClaimOutcome::Duplicate},   {"done", ClaimOutcome::Duplicate},
      {"", ClaimOutcome::Duplicate},
  };
  for (const Case& row_case : cases) {
    const std::string job_id = std::string("s1:") + row_case.status + ":F24";
    insert_row(job_id, row_case.status, "2026-01-02T00:00:00+00:00");
    const Row before = row(job_id);
    EXPECT_EQ(claim(job(job_id)), row_case.outcome) << row_case.status;
    // The whole row, updated_at included, must equal the copy read before the claim.
    EXPECT_EQ(row(job_id), before) << row_case.status;
  }
}

// A 'queued' row found under the operations lock belongs to no live process (one killed before
// printing, or one whose next mark could not be written), and nothing of it reached a printer.
TEST_F(JobJournalTest, FailedOrStrandedJobIsRequeuedKeepingItsFirstValues) {
  for (const char* status : {"failed", "queued"}) {
    const std::string job_id = std::string("s1:") + status + ":F24";
    const RandomLabelJob first = job(job_id);
    ASSERT_EQ(claim(first), ClaimOutcome::Inserted) << status;
    // Plants old times, an error and a spool reference, so each can be told apart from what the
    // requeue writes.
    probe().execute("UPDATE print_jobs SET status='" + std::string(status) +
                    "', error='font unavailable', spool_reference='41', "
                    "updated_at='2000-01-01T00:00:00+00:00', created_at='1999-01-01T00:00:00+00:00' "
                    "WHERE job_id='" + job_id + "'");

    // A second request for the same identity with a different listing and code; the requeue must
    // not take either.
    RandomLabelJob different = first;
    different.listingId = "another";
    different.code = "F25";
    EXPECT_EQ(claim(different), ClaimOutcome::Requeued) << status;
    const Row stored = row(job_id);
    ASSERT_EQ(stored.size(), 9U) << status;
    EXPECT_EQ(stored[1], job_id) << status;
    EXPECT_EQ(stored[2], "F24") << status;
    // Payload and code stay those of the first request.
    EXPECT_EQ(stored[3], serialize_job(first)) << status;
    EXPECT_EQ(stored[4], "queued") << status;
    // created_at keeps the planted value while updated_at moves to a current RFC 3339 UTC time.
    // The text comparison holds because the year alone decides it.
    EXPECT_EQ(stored[5], "1999-01-01T00:00:00+00:00") << status;
    ASSERT_TRUE(stored[6].has_value()) << status;
    EXPECT_TRUE(is_rfc3339_utc(*stored[6])) << *stored[6];
    EXPECT_GT(*stored[6], "2000-01-01T00:00:00+00:00") << status;
    // The error is cleared, but the spool reference stays as planted.
    EXPECT_EQ(stored[7], std::nullopt) << status;
    EXPECT_EQ(stored[8], "41") << status;
  }
}

TEST_F(JobJournalTest, StatusUpdateOverwritesErrorAndReference) {
  ASSERT_EQ(claim(job("s1:F24")), ClaimOutcome::Inserted);
  const std::string created = *row("s1:F24")[5];
  // Backdates updated_at so each update's refresh can be seen.
  probe().execute("UPDATE print_jobs SET updated_at='2000-01-01T00:00:00+00:00'");

  // The two optional texts replace error and spool reference outright: a value is written and
  // nullopt writes NULL. That is why the later Uncertain update clears "17".
  auto submitted = update_job_status(*store_, "s1:F24", JobStatus::Submitted, std::nullopt, "17");
  ASSERT_TRUE(submitted.has_value()) << submitted.error().text();
  Row stored = row("s1:F24");
  EXPECT_EQ(stored[4], "submitted");
  EXPECT_EQ(stored[5], created);
  EXPECT_GT(*stored[6], "2000-01-01T00:00:00+00:00");
  EXPECT_EQ(stored[7], std::nullopt);
  EXPECT_EQ(stored[8], "17");

  auto uncertain = update_job_status(*store_, "s1:F24", JobStatus::Uncertain,
                                     std::string("printer went away"), std::nullopt);
  ASSERT_TRUE(uncertain.has_value()) << uncertain.error().text();
  stored = row("s1:F24");
  EXPECT_EQ(stored[4], "uncertain");
  EXPECT_EQ(stored[7], "printer went away");
  EXPECT_EQ(stored[8], std::nullopt);

  auto empty_texts =
      update_job_status(*store_, "s1:F24", JobStatus::Failed, std::string(), std::string());
  ASSERT_TRUE(empty_texts.has_value());
  stored = row("s1:F24");
  // Empty strings are stored as empty text, not NULL.
  EXPECT_EQ(stored[7], "");
  EXPECT_EQ(stored[8], "");
}

TEST_F(JobJournalTest, StatusUpdateOfAnUnknownIdentityChangesNothing) {
  ASSERT_EQ(claim(job("s1:F24")), ClaimOutcome::Inserted);
  const auto before = probe().query("SELECT * FROM print_jobs");
  auto updated = update_job_status(*store_, "s1:F99", JobStatus::Submitted, std::nullopt, "1");
  // An update that matches no row still succeeds and leaves every row as it was.
  EXPECT_TRUE(updated.has_value());
  EXPECT_EQ(probe().query("SELECT * FROM print_jobs"), before);
}

TEST_F(JobJournalTest, RecentJobsAreTheNewestFirst) {
  auto none = recent_jobs(*store_, 10);
  ASSERT_TRUE(none.has_value()) << none.error().text();
  EXPECT_TRUE(none->empty());

  // Inserted out of time order, with fraction lengths that still sort by time.
  const char* times[] = {"2026-01-05T10:00:00+00:00",     "2026-01-01T10:00:00+00:00",
                         "2026-01-09T10:00:00.500+00:00", "2026-01-03T10:00:00+00:00",
                         "2026-01-12T10:00:00+00:00",     "2026-01-02T10:00:00+00:00",
                         "2026-01-07T10:00:00.123+00:00", "2026-01-11T10:00:00+00:00",
                         "2026-01-04T10:00:00+00:00",     "2026-01-10T10:00:00+00:00",
                         "2026-01-08T10:00:00+00:00",     "2026-01-06T10:00:00+00:00"};
  for (const char* time : times) {
    insert_row(std::string("s1:") + time, "submitted", time);
  }
  // Twelve rows with a limit of ten: the result is the ten newest by updated_at.
  auto recent = recent_jobs(*store_, 10);
  ASSERT_TRUE(recent.has_value()) << recent.error().text();
  ASSERT_EQ(recent->size(), 10U);
  for (std::size_t i = 0; i < recent->size(); ++i) {
    // Entry i must come from day 12 - i, zero-padded. For example, i = 9 expects a prefix of
    // "2026-01-03".
    const int day = 12 - static_cast<int>(i);
    EXPECT_TRUE((*recent)[i].updatedAt.starts_with("2026-01-" + std::string(day < 10 ? "0" : "") +
                                                   std::to_string(day)))
        << i << ": " << (*recent)[i].updatedAt;
  }
  auto all = recent_jobs(*store_, 50);
  ASSERT_TRUE(all.has_value());
  // A limit above the row count returns every row.
  EXPECT_EQ(all->size(), 12U);
}

TEST_F(JobJournalTest, RowsMapToRecordsMemberByMember) {
  probe().execute(
      "INSERT INTO print_jobs VALUES('s1:F24:reprint:x', 's1:F24', 'F24', '{\"a\":1}', "
      "'failed', '2026-01-01T00:00:00+00:00', '2026-01-02T00:00:00+00:00', 'no font', NULL)");
  auto recent = recent_jobs(*store_, 1);
  ASSERT_TRUE(recent.has_value()) << recent.error().text();
  ASSERT_EQ(recent->size(), 1U);
  // Members follow the table's column order, and the NULL spool reference becomes nullopt.
  const PrintJobRecord expected{"s1:F24:reprint:x",          "s1:F24",   "F24",
                                "{\"a\":1}",                 "failed",   "2026-01-01T00:00:00+00:00",
                                "2026-01-02T00:00:00+00:00", "no font",  std::nullopt};
  EXPECT_EQ(recent->front(), expected);
}

TEST_F(JobJournalTest, RowThatCannotBeMappedFailsTheWholeQuery) {
  struct Case {
    const char* description;
    const char* code_value;
  };
  const Case cases[] = {
      {"blob", "X'4632'"},
      {"invalid UTF-8", "CAST(X'46FF' AS TEXT)"},
  };
  for (const Case& row_case : cases) {
    probe().execute("DELETE FROM print_jobs");
    // The good row is newer and would come first, yet the unreadable second row still fails the
    // whole call instead of yielding a partial list.
    insert_row("s1:good", "submitted", "2026-01-02T00:00:00+00:00");
    probe().execute(std::string("INSERT INTO print_jobs VALUES('s1:bad', 's1:bad', ") +
                    row_case.code_value +
                    ", '{}', 'submitted', 't', '2026-01-01T00:00:00+00:00', NULL, NULL)");
    auto recent = recent_jobs(*store_, 10);
    ASSERT_FALSE(recent.has_value()) << row_case.description;
    EXPECT_EQ(recent.error().kind(), StoreError::Kind::Database) << row_case.description;
    EXPECT_TRUE(recent.error().text().starts_with("database error: ")) << row_case.description;
  }
}

TEST_F(JobJournalTest, LastSubmittedJobIsTheNewestSubmittedOne) {
  // The outer result carries database errors; the inner optional is empty when no row qualifies.
  auto none = last_submitted_job(*store_);
  ASSERT_TRUE(none.has_value()) << none.error().text();
  EXPECT_FALSE(none->has_value());

  // A failed row, even the newest, is not counted.
  insert_row("s1:A1", "failed", "2026-01-09T00:00:00+00:00");
  none = last_submitted_job(*store_);
  ASSERT_TRUE(none.has_value());
  EXPECT_FALSE(none->has_value());

  insert_row("s1:A2", "submitted", "2026-01-01T00:00:00+00:00");
  insert_row("s1:A3", "submitted", "2026-01-03T00:00:00+00:00");
  insert_row("s1:A4", "submitted", "2026-01-02T00:00:00+00:00");
  insert_row("s1:A5", "uncertain", "2026-01-08T00:00:00+00:00");
  insert_row("s1:A6", "queued", "2026-01-07T00:00:00+00:00");
  // Only status "submitted" counts. A3 has the latest updated_at among those, even though the
  // uncertain, queued and failed rows are newer.
  auto last = last_submitted_job(*store_);
  ASSERT_TRUE(last.has_value()) << last.error().text();
  ASSERT_TRUE(last->has_value());
  EXPECT_EQ((*last)->jobId, "s1:A3");
  EXPECT_EQ((*last)->status, "submitted");
}

TEST_F(JobJournalTest, JournalOperationsOnABrokenTableAreDatabaseErrors) {
  // Dropping the table through another connection makes every operation's statement fail. Each one
  // reports sqlite's message behind the same "database error: " prefix.
  probe().execute("DROP TABLE print_jobs");
  auto claimed = claim_random_job(*store_, job("s1:F24"));
  ASSERT_FALSE(claimed.has_value());
  EXPECT_EQ(claimed.error().text(), "database error: no such table: print_jobs");
  auto updated = update_job_status(*store_, "s1:F24", JobStatus::Queued, std::nullopt, std::nullopt);
  ASSERT_FALSE(updated.has_value());
  EXPECT_EQ(updated.error().text(), "database error: no such table: print_jobs");
  auto recent = recent_jobs(*store_, 10);
  ASSERT_FALSE(recent.has_value());
  EXPECT_EQ(recent.error().text(), "database error: no such table: print_jobs");
  auto last = last_submitted_job(*store_);
  ASSERT_FALSE(last.has_value());
  EXPECT_EQ(last.error().text(), "database error: no such table: print_jobs");
}

}  // namespace
}  // namespace quorvane
