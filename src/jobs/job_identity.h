#pragma once

// Job identities are exact texts, compared and stored byte for byte. An automatic job's identity
// is "{showId}:{code}", built by the extension, which may add ":reprint:" and any rest. The
// identities built here are reprints of such a base, "{base}:reprint:{suffix}"; a job's source
// identity is the text before its first reprint marker.

#include <string>
#include <string_view>

namespace quorvane {

// The show of every manual job.
inline constexpr std::string_view kManualShowId = "manual";

// One manual print of `code` per request identity: "manual:{code}:reprint:{requestId}".
[[nodiscard]] std::string manual_job_id(std::string_view code, std::string_view request_id);

// A reprint of the job with the given source identity. Since it is built from the source, a
// reprint of a reprint is one level deep again.
[[nodiscard]] std::string reprint_job_id(std::string_view source_job_id, std::string_view suffix);

// The identity before its first reprint marker; the whole identity when it has none.
[[nodiscard]] std::string_view source_job_id(std::string_view job_id);

// Whether `job_id` is the base identity of the show and code, or a reprint of it with any suffix
// (the empty one included).
[[nodiscard]] bool job_id_fits(std::string_view job_id, std::string_view show_id,
                               std::string_view code);

}  // namespace quorvane
