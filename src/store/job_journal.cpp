/*
 * Keeps the print journal in SQLite. claim_random_job decides from a job's stored status whether
 * it may print, and inserts or re-queues its row. update_job_status records each later status with
 * its error and spool reference, and recent_jobs and last_submitted_job read rows back as
 * PrintJobRecord values. Every statement is prepared from store_sql, bound, and run on the store's
 * connection, and a failure at any step is passed back as the StoreError it produced.
 */
#include "store/job_journal.h"

#include "base/utc_clock.h"
#include "jobs/job_identity.h"
#include "store/sqlite.h"
#include "store/store_sql.h"

namespace quorvane {
namespace {

// RFC 3339 text of the current UTC time, taken fresh for each write that stamps a row.
std::string now_text() { return format_rfc3339(utc_now()); }

// Binds texts to parameters 1, 2, ... in order.
template <typename... Texts>
std::expected<void, StoreError> bind_texts(SqliteStatement& statement, const Texts&... texts) {
  // The fold stops at the first failed bind because && short-circuits, leaving that error in
  // `result`. If every bind succeeds, or there are no texts, `result` holds success. In
  // bind_texts(s, id, now), `id` goes to parameter 1 and `now` to 2.
  std::expected<void, StoreError> result;
  int index = 0;
  (void)((result = statement.bind_text(++index, texts), result.has_value()) && ...);
  return result;
}

std::expected<PrintJobRecord, StoreError> map_row(const SqliteStatement& statement) {
  PrintJobRecord record;
  // Columns are read by position in the record's member order: 0 to 6 for the required texts, 7
  // and 8 for the nullable ones. Any query whose rows reach here must select its columns in that
  // order.
  std::string* required[] = {&record.jobId,   &record.sourceJobId, &record.code,
                             &record.payloadJson, &record.status, &record.createdAt,
                             &record.updatedAt};
  int column = 0;
  for (std::string* member : required) {
    auto text = statement.column_text(column++);
    if (!text) {
      return std::unexpected(text.error());
    }
    *member = std::move(*text);
  }
  for (std::optional<std::string>* member : {&record.error, &record.spoolReference}) {
    auto text = statement.column_optional_text(column++);
    if (!text) {
      return std::unexpected(text.error());
    }
    *member = std::move(*text);
  }
  return record;
}

// Yields no status when the job has no row, which claim_random_job treats as a new job.
std::expected<std::optional<std::string>, StoreError> stored_status(const Store& store,
                                                                   std::string_view job_id) {
  auto lookup = SqliteStatement::prepare(store.connection(), store_sql::kJobStatusLookup);
  if (!lookup) {
    return std::unexpected(lookup.error());
  }
  if (auto bound = lookup->bind_text(1, job_id); !bound) {
    return std::unexpected(bound.error());
  }
  return lookup->first_row_text();
}

}  // namespace

std::expected<ClaimOutcome, StoreError> claim_random_job(const Store& store,
                                                         const RandomLabelJob& job) {
  auto status = stored_status(store, job.jobId);
  if (!status) {
    return std::unexpected(status.error());
  }

  if (*status) {
    // A 'queued' row that a claimant holding the operations lock finds belongs to no live
    // process: one that died before printing, or one whose next mark could not be written.
    // Nothing of it reached a printer, so it is started again like a failed one.
    if (**status == JobStatus::Failed || **status == JobStatus::Queued) {
      auto requeue = SqliteStatement::prepare(store.connection(), store_sql::kJobRequeue);
      if (!requeue) {
        return std::unexpected(requeue.error());
      }
      if (auto bound = bind_texts(*requeue, job.jobId, now_text()); !bound) {
        return std::unexpected(bound.error());
      }
      if (auto done = requeue->run_to_completion(); !done) {
        return std::unexpected(done.error());
      }
      return ClaimOutcome::Requeued;
    }
    // A 'submitting' row is reported the same as an 'uncertain' one, so neither outcome lets the
    // job print again.
    if (**status == JobStatus::Uncertain || **status == JobStatus::Submitting) {
      return ClaimOutcome::Uncertain;
    }
    // Any other stored status, such as 'submitted', means the job is already on record.
    return ClaimOutcome::Duplicate;
  }

  const std::string now = now_text();
  // The whole job is kept as serialized payload text beside its id, its source_job_id and its
  // code.
  const std::string payload = serialize_job(job);
  auto insert = SqliteStatement::prepare(store.connection(), store_sql::kJobInsert);
  if (!insert) {
    return std::unexpected(insert.error());
  }
  if (auto bound =
          bind_texts(*insert, job.jobId, source_job_id(job.jobId), job.code, payload, now);
      !bound) {
    return std::unexpected(bound.error());
  }
  if (auto done = insert->run_to_completion(); !done) {
    return std::unexpected(done.error());
  }
  return ClaimOutcome::Inserted;
}

std::expected<void, StoreError> update_job_status(const Store& store, std::string_view job_id,
                                                  std::string_view status,
                                                  const std::optional<std::string>& error,
                                                  const std::optional<std::string>& spool_reference) {
  // Parameters are bound in the order job id, status, error, spool reference, then time, as
  // positions 1 to 5.
  const std::string now = now_text();
  auto update = SqliteStatement::prepare(store.connection(), store_sql::kJobStatusUpdate);
  if (!update) {
    return std::unexpected(update.error());
  }
  if (auto bound = bind_texts(*update, job_id, status); !bound) {
    return bound;
  }
  if (auto bound = update->bind_optional_text(3, error); !bound) {
    return bound;
  }
  if (auto bound = update->bind_optional_text(4, spool_reference); !bound) {
    return bound;
  }
  if (auto bound = update->bind_text(5, now); !bound) {
    return bound;
  }
  return update->run_to_completion();
}

std::expected<std::vector<PrintJobRecord>, StoreError> recent_jobs(const Store& store,
                                                                   std::int64_t limit) {
  auto query = SqliteStatement::prepare(store.connection(), store_sql::kRecentJobs);
  if (!query) {
    return std::unexpected(query.error());
  }
  if (auto bound = query->bind_int64(1, limit); !bound) {
    return std::unexpected(bound.error());
  }
  std::vector<PrintJobRecord> records;
  // Rows are stepped until step reports no row. A failed step, or a row that fails to map,
  // discards the records gathered so far and returns the error.
  while (true) {
    auto row = query->step();
    if (!row) {
      return std::unexpected(row.error());
    }
    if (!*row) {
      return records;
    }
    auto record = map_row(*query);
    if (!record) {
      return std::unexpected(record.error());
    }
    records.push_back(std::move(*record));
  }
}

std::expected<std::optional<PrintJobRecord>, StoreError> last_submitted_job(const Store& store) {
  auto query = SqliteStatement::prepare(store.connection(), store_sql::kLastSubmittedJob);
  if (!query) {
    return std::unexpected(query.error());
  }
  // Only the first row is read, so the query's ordering decides which submitted record counts as
  // newest. No row gives an empty optional, not an error.
  auto row = query->step();
  if (!row) {
    return std::unexpected(row.error());
  }
  if (!*row) {
    return std::optional<PrintJobRecord>();
  }
  auto record = map_row(*query);
  if (!record) {
    return std::unexpected(record.error());
  }
  return std::optional<PrintJobRecord>(std::move(*record));
}

}  // namespace quorvane
