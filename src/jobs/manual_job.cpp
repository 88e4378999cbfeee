/*
 * Turns a typed label code and a print request ID into a manual label job, checking both before
 * building anything. The request ID is checked first, then the leading letter, then the digits, so
 * the earliest fault decides which of the three messages is returned. The accepted code is rebuilt
 * in one canonical form and stamped with the current UTC time.
 */
#include "jobs/manual_job.h"

#include <algorithm>

#include "base/unicode.h"
#include "base/utc_clock.h"
#include "base/uuid.h"
#include "jobs/job_identity.h"

namespace quorvane {

std::expected<RandomLabelJob, std::string> build_manual_job(std::string_view code,
                                                            std::string_view requestId) {
  const auto request = parse_uuid(requestId);
  if (!request) {
    return std::unexpected("Invalid print request ID");
  }

  const std::string_view trimmed = trim_white_space(code);
  if (trimmed.empty() || !((trimmed[0] >= 'A' && trimmed[0] <= 'Z') ||
                           (trimmed[0] >= 'a' && trimmed[0] <= 'z'))) {
    return std::unexpected("Enter a letter and number, such as F24 or I1");
  }
  // Lower-case letters are shifted to upper case, so "f24" and "F24" give the same code.
  const char letter = trimmed[0] >= 'a' ? static_cast<char>(trimmed[0] - 'a' + 'A') : trimmed[0];

  // White space between letter and digits, and one '#' with white space around it, are dropped: "f
  // # 24" gives letter F and digits "24".
  std::string_view digits = trim_white_space(trimmed.substr(1));
  if (digits.starts_with('#')) {
    digits = trim_white_space(digits.substr(1));
  }
  // The digits stay text, so leading zeros survive: "I007" keeps sequence "007".
  if (digits.empty() || digits.size() > 12 ||
      !std::all_of(digits.begin(), digits.end(), [](char c) { return c >= '0' && c <= '9'; })) {
    return std::unexpected("Enter a letter followed by 1\u201312 digits, such as F24 or I1");
  }

  const std::string label_code = std::string(1, letter) + std::string(digits);
  RandomLabelJob job;
  // The job ID is built from the canonical code and the request ID formatted again from its parsed
  // form, not from the text as typed.
  job.jobId = manual_job_id(label_code, format_uuid(*request));
  job.showId = kManualShowId;
  job.listingId = "manual";
  job.groupPrefix = std::string(1, letter);
  job.sequence = std::string(digits);
  job.code = label_code;
  job.detectedAt = format_rfc3339(utc_now());
  return job;
}

}  // namespace quorvane
