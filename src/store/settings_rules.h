#pragma once

#include <optional>
#include <string>

#include "settings/app_settings.h"

namespace quorvane {

// The message of the first rule that the record breaks, or none when it may be stored.
[[nodiscard]] std::optional<std::string> validate_settings(const AppSettings& settings);

// Trims and upper-cases each entry, keeps those that are one capital letter A-Z, then sorts them
// and removes repeats. Never fails; the result may be empty.
[[nodiscard]] TextList normalize_prefixes(const TextList& prefixes);

}  // namespace quorvane
