#pragma once

#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "jobs/random_label_job.h"
#include "store/store.h"
#include "store/store_error.h"

namespace quorvane {

// One row of the print journal.
struct PrintJobRecord {
  std::string jobId;
  std::string sourceJobId;
  std::string code;
  std::string payloadJson;
  std::string status;
  std::string createdAt;
  std::string updatedAt;
  std::optional<std::string> error;
  std::optional<std::string> spoolReference;

  bool operator==(const PrintJobRecord&) const = default;
};

// The status words written into the journal.
namespace JobStatus {
inline constexpr std::string_view Queued = "queued";
inline constexpr std::string_view Submitting = "submitting";
inline constexpr std::string_view Submitted = "submitted";
inline constexpr std::string_view Failed = "failed";
inline constexpr std::string_view Uncertain = "uncertain";
}  // namespace JobStatus

// Whether a job may go on to printing: Inserted and Requeued may, Duplicate and Uncertain not.
enum class ClaimOutcome { Inserted, Requeued, Duplicate, Uncertain };

// Decides whether the job is new, a retry of a failed one, already on record, or of uncertain
// outcome, inserting or re-queueing its row as needed. The lookup and the write are separate
// statements: callers hold operations.lock to make them one step.
[[nodiscard]] std::expected<ClaimOutcome, StoreError> claim_random_job(const Store& store,
                                                                       const RandomLabelJob& job);

// Sets the job's status, error and spool reference (absent ones become NULL). An identity with no
// row changes nothing and still succeeds.
[[nodiscard]] std::expected<void, StoreError> update_job_status(
    const Store& store, std::string_view job_id, std::string_view status,
    const std::optional<std::string>& error, const std::optional<std::string>& spool_reference);

// At most `limit` records, newest update first.
[[nodiscard]] std::expected<std::vector<PrintJobRecord>, StoreError> recent_jobs(
    const Store& store, std::int64_t limit);

// The newest record whose status is "submitted", if any.
[[nodiscard]] std::expected<std::optional<PrintJobRecord>, StoreError> last_submitted_job(
    const Store& store);

}  // namespace quorvane
