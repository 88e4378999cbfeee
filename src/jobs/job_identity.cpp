/*
 * Builds job identities by plain concatenation around the reprint marker, and inspects them by
 * searching for that marker or comparing prefixes.
 */
#include "jobs/job_identity.h"

namespace quorvane {
namespace {

constexpr std::string_view kReprintMarker = ":reprint:";

std::string base_job_id(std::string_view show_id, std::string_view code) {
  std::string id;
  id.reserve(show_id.size() + 1 + code.size());
  id.append(show_id).append(":").append(code);
  return id;
}

}  // namespace

std::string manual_job_id(std::string_view code, std::string_view request_id) {
  // Example: code A1 and request r7 give manual:A1:reprint:r7.
  return reprint_job_id(base_job_id(kManualShowId, code), request_id);
}

std::string reprint_job_id(std::string_view source_job_id, std::string_view suffix) {
  std::string id;
  id.reserve(source_job_id.size() + kReprintMarker.size() + suffix.size());
  id.append(source_job_id).append(kReprintMarker).append(suffix);
  return id;
}

std::string_view source_job_id(std::string_view job_id) {
  // find returns npos when there is no marker, and substr(0, npos) keeps the whole text.
  return job_id.substr(0, job_id.find(kReprintMarker));
}

bool job_id_fits(std::string_view job_id, std::string_view show_id, std::string_view code) {
  const std::string base = base_job_id(show_id, code);
  // reprint_job_id(base, "") is the base plus the marker, so any suffix matches, while an identity
  // whose code merely starts with the same text, such as s:A12 against base s:A1, does not.
  return job_id == base || job_id.starts_with(reprint_job_id(base, ""));
}

}  // namespace quorvane
