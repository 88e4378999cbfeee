#pragma once

#include <expected>
#include <string>
#include <string_view>

#include "jobs/random_label_job.h"

namespace quorvane {

// The job for a code typed by the user. Fails with one of three fixed messages: a request
// identity that is not a UUID is reported first, then a code without a leading letter, then one
// whose digits are missing, too many or mixed with other characters.
[[nodiscard]] std::expected<RandomLabelJob, std::string> build_manual_job(std::string_view code,
                                                                        std::string_view requestId);

}  // namespace quorvane
