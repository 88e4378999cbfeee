#include "jobs/random_label_job.h"

#include <array>

#include "json/content_deserializer.h"
#include "json/deserializer.h"
#include "json/text_deserializer.h"
#include "json/writer.h"

namespace quorvane {
namespace {

constexpr std::array<json::FieldSpec, 7> kFields = {{
    {"jobId", true},
    {"showId", true},
    {"listingId", true},
    {"groupPrefix", true},
    {"sequence", true},
    {"code", true},
    {"detectedAt", true},
}};

std::string RandomLabelJob::*const kMembers[] = {
    &RandomLabelJob::jobId,    &RandomLabelJob::showId, &RandomLabelJob::listingId,
    &RandomLabelJob::groupPrefix, &RandomLabelJob::sequence, &RandomLabelJob::code,
    &RandomLabelJob::detectedAt,
};

class JobReader final : public json::FieldTable {
 public:
  explicit JobReader(RandomLabelJob& job)
      : FieldTable(kFields, "struct RandomLabelJob with 7 elements"), job_(job) {}

  std::expected<void, json::Error> field(std::size_t index, json::Deserializer& value) override {
    auto text = value.read_string("a string");
    if (!text) return std::unexpected(text.error());
    job_.*kMembers[index] = std::move(*text);
    return {};
  }

 private:
  RandomLabelJob& job_;
};

}  // namespace

std::expected<RandomLabelJob, json::Error> read_random_label_job(
    json::Deserializer& source) {
  RandomLabelJob job;
  JobReader reader(job);
  if (auto ok = source.read_record("struct RandomLabelJob", reader); !ok) {
    return std::unexpected(ok.error());
  }
  return job;
}

std::string serialize_job(const RandomLabelJob& job) {
  std::string out;
  json::Writer writer(out);
  writer.begin_object();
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

std::expected<RandomLabelJob, json::Error> deserialize_random_label_job_content(
    const json::Content& value) {
  json::ContentDeserializer source(value);
  return read_random_label_job(source);
}

}  // namespace quorvane
