#pragma once

#include <expected>
#include <string>
#include <string_view>

#include "json/error.h"

namespace quorvane {

namespace json {
class Deserializer;
}  // namespace json

// One label job, whatever asked for it: detected by the extension, typed by the user, or a
// reprint of the newest submitted job. Member order is the order of the stored payload.
struct RandomLabelJob {
  std::string jobId;
  std::string showId;
  std::string listingId;
  std::string groupPrefix;
  std::string sequence;
  std::string code;
  std::string detectedAt;

  bool operator==(const RandomLabelJob&) const = default;
};

// The compact payload text stored with every journal row; never fails.
[[nodiscard]] std::string serialize_job(const RandomLabelJob& job);

// Reads a stored payload; every error carries its line and column.
[[nodiscard]] std::expected<RandomLabelJob, json::Error> parse_job_payload(std::string_view text);

// Reads a job, object or array form, from any source: a stored payload, or the `job` member of a
// print request (whose failures carry no position).
[[nodiscard]] std::expected<RandomLabelJob, json::Error> read_random_label_job(
    json::Deserializer& source);

}  // namespace quorvane
