#pragma once

#include <chrono>
#include <memory>

#include "platform/spooler.h"

namespace quorvane::platform {

// The spooler on the CUPS scheduler that the environment names. A request whose answer does not
// come within `answer_timeout` fails; system_spooler() waits 60 s, as CUPS does by default.
[[nodiscard]] std::unique_ptr<Spooler> cups_spooler(std::chrono::milliseconds answer_timeout);

}  // namespace quorvane::platform
