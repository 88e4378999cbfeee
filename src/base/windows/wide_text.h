#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace quorvane {

// UTF-8 and the UTF-16 of the Windows calls. The exact forms fail on text that has no exact
// counterpart (invalid UTF-8, an unpaired surrogate); the lossy one writes U+FFFD there instead.
[[nodiscard]] std::optional<std::wstring> wide_from_utf8(std::string_view text);
[[nodiscard]] std::optional<std::string> utf8_from_wide(std::wstring_view text);
[[nodiscard]] std::string utf8_from_wide_lossy(std::wstring_view text);

}  // namespace quorvane
