/*
 * Runs one print job from validation to the printer and turns every outcome into a service reply.
 * job_passes_rules checks the label code, its one-character prefix and sequence, the automatic
 * prefix list, the job identity and a non-blank listing. execute_print_job then claims the job in
 * the journal and renders the label file. It marks the job Submitting, routes the file to the
 * printer, and records Submitted, Uncertain or Failed depending on how far it got.
 */
#include "service/job_execution.h"

#include <algorithm>
#include <optional>
#include <string>

#include "base/unicode.h"
#include "jobs/job_identity.h"
#include "label/label_code.h"
#include "label/render_label.h"
#include "printing/print_routing.h"
#include "service/label_file_guard.h"
#include "store/job_journal.h"

namespace quorvane {
namespace {

// Code form, letter and digits, the prefix list for automatic jobs, the identity form, a listing.
bool job_passes_rules(const RandomLabelJob& job, const AppSettings& settings, JobOrigin origin) {
  if (!is_valid_label_code(job.code) || job.groupPrefix.size() != 1) {
    return false;
  }
  // Example: prefix "A" and sequence "123" require the code "A123", so a code of "B123" fails.
  if (job.code != job.groupPrefix + job.sequence) {
    return false;
  }
  // Manual and reprint jobs skip the prefix list, so removing a prefix from the settings stops
  // only automatic jobs.
  if (origin == JobOrigin::Automatic &&
      std::find(settings.prefixes.begin(), settings.prefixes.end(), job.groupPrefix) ==
          settings.prefixes.end()) {
    return false;
  }
  if (!job_id_fits(job.jobId, job.showId, job.code)) {
    return false;
  }
  // A listing identity made only of white space counts as missing.
  return !trim_white_space(job.listingId).empty();
}

}  // namespace

ServiceResponse execute_print_job(const Store& store, const RandomLabelJob& job,
                                  const AppSettings& settings, JobOrigin origin,
                                  const PrintPlatform& platform) {
  // Gate order: pause, then setup, then rules. A paused automatic job therefore reports
  // PRINTING_PAUSED even when no printer is chosen or the job is invalid.
  if (origin == JobOrigin::Automatic && settings.paused) {
    return error_response("PRINTING_PAUSED", "Automatic printing is paused");
  }
  if (!settings.printerName || settings.printerName->empty()) {
    return error_response("SETUP_REQUIRED", "Select a printer first");
  }
  if (!job_passes_rules(job, settings, origin)) {
    return error_response("INVALID_JOB", "The random label job failed validation");
  }

  // The claim comes before rendering. Duplicate and Uncertain return without touching the printer,
  // while Inserted and Requeued go on to print.
  const auto claim = claim_random_job(store, job);
  if (!claim) {
    return error_response("DATABASE_ERROR", claim.error().text());
  }
  switch (*claim) {
    case ClaimOutcome::Duplicate:
      return job_response(job.jobId, "duplicate", "Duplicate automatic print suppressed");
    case ClaimOutcome::Uncertain:
      return error_response(
          "PRINT_UNCONFIRMED",
          "Previous print result is uncertain. Check paper output and manually reprint if needed.");
    case ClaimOutcome::Inserted:
    case ClaimOutcome::Requeued:
      break;
  }
  prepare_print_route(settings, platform);

  auto rendered = render_label(job.code, settings, store.data_dir() / "labels");
  if (!rendered) {
    // A render failure marks the job Failed; any error from that status write is ignored, so the
    // caller sees the render error.
    std::string text = rendered.error().text();
    (void)update_job_status(store, job.jobId, JobStatus::Failed, text, std::nullopt);
    return error_response("RENDER_FAILED", std::move(text));
  }
  // Declared after the reply's inputs, so the file goes before the reply leaves this function.
  const LabelFileGuard label_file(std::move(*rendered));

  // Submitting is recorded before the print is sent; if this write fails, nothing is printed.
  if (auto marked = update_job_status(store, job.jobId, JobStatus::Submitting, std::nullopt,
                                      std::nullopt);
      !marked) {
    return error_response("DATABASE_ERROR", marked.error().text());
  }

  auto printed = route_print_job(label_file.path(), settings, platform);
  if (!printed) {
    // A print error leaves the job Uncertain rather than Failed, and the message tells the user to
    // check the paper before reprinting.
    std::string message = printed.error().text() +
                          ". Check paper output before manually reprinting; automatic retry is "
                          "disabled.";
    (void)update_job_status(store, job.jobId, JobStatus::Uncertain, message, std::nullopt);
    return error_response("PRINT_UNCONFIRMED", std::move(message));
  }
  // The print went through but Submitted could not be recorded, so the reply still warns that the
  // result is unconfirmed.
  if (auto marked = update_job_status(store, job.jobId, JobStatus::Submitted, std::nullopt, *printed);
      !marked) {
    return error_response("PRINT_UNCONFIRMED",
                          "Print may have completed. Check the label before reprinting: " +
                              marked.error().text());
  }
  return job_response(job.jobId, "submitted", std::move(*printed));
}

}  // namespace quorvane
