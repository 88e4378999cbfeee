/*
 * Reads and writes a RandomLabelJob as JSON through two parallel tables, field names and member
 * pointers, matched by index. Reading hands both tables to a TextFieldsReader over any
 * deserializer. Writing walks them to emit a flat object of strings. Parsing stored text sends the
 * reader through json::read_text.
 */
#include "jobs/random_label_job.h"

#include <array>

#include "json/deserializer.h"
#include "json/text_deserializer.h"
#include "json/writer.h"

namespace quorvane {
namespace {

// Entry i must describe the member at index i of kMembers; this order is also the array-form order
// and the key order of serialize_job.
constexpr std::array<json::RecordField, 7> kFields = {{
    {"jobId", true},
    {"showId", true},
    {"listingId", true},
    {"groupPrefix", true},
    {"sequence", true},
    {"code", true},
    {"detectedAt", true},
}};

constexpr std::array<std::string RandomLabelJob::*, 7> kMembers = {
    &RandomLabelJob::jobId,    &RandomLabelJob::showId, &RandomLabelJob::listingId,
    &RandomLabelJob::groupPrefix, &RandomLabelJob::sequence, &RandomLabelJob::code,
    &RandomLabelJob::detectedAt,
};

}  // namespace

std::expected<RandomLabelJob, json::Error> read_random_label_job(
    json::Deserializer& source) {
  RandomLabelJob job;
  // The text is the expected value reported when an array form has fewer than seven elements.
  json::TextFieldsReader<RandomLabelJob> reader(kFields, kMembers,
                                                "struct RandomLabelJob with 7 elements", job);
  if (auto ok = source.read_record("struct RandomLabelJob", reader); !ok) {
    return std::unexpected(ok.error());
  }
  return job;
}

std::string serialize_job(const RandomLabelJob& job) {
  std::string out;
  json::Writer writer(out);
  writer.begin_object();
  // Every member is written, empty ones included, so a payload from here always has all seven keys
  // that the required fields demand when it is read back.
  for (std::size_t i = 0; i < kFields.size(); ++i) {
    writer.key(kFields[i].name);
    writer.string(job.*kMembers[i]);
  }
  writer.end_object();
  return out;
}

std::expected<RandomLabelJob, json::Error> parse_job_payload(std::string_view text) {
  return json::read_text(text, read_random_label_job);
}

}  // namespace quorvane
