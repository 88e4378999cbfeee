#pragma once

#include <string>
#include <string_view>

namespace quorvane {

// Removes characters with the Unicode White_Space property from both ends. Bytes that are not
// valid UTF-8 are never removed.
[[nodiscard]] std::string_view trim_white_space(std::string_view text);

// The full, locale-independent upper-case mapping of Unicode 14.0 (multi-character results such
// as U+00DF -> "SS" included; the language-specific and context-dependent rules are not applied).
// Bytes that are not valid UTF-8 are copied unchanged.
[[nodiscard]] std::string to_upper_full(std::string_view text);

}  // namespace quorvane
