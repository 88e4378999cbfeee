#pragma once

#include <chrono>
#include <memory>

#include "platform/linux/cups_answer_timeout.h"
#include "platform/spooler.h"

namespace quorvane::platform {

// The spooler on the CUPS scheduler that the environment names, in this process. A request whose
// answer does not come within `answer_timeout` fails; kCupsAnswerTimeout is CUPS's own wait.
[[nodiscard]] std::unique_ptr<Spooler> cups_spooler(std::chrono::milliseconds answer_timeout);

}  // namespace quorvane::platform
